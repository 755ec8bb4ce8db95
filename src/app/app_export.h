// The export macro of the application library: functions the host and the
// tests call are visible from libzorvelmoor_app.so.
#pragma once

#if defined(ZM_APP_LIBRARY)
#define ZM_APP_EXPORT __attribute__((visibility("default")))
#else
#define ZM_APP_EXPORT
#endif
