// Which outside links may be handed to the desktop: a web link is http or
// https with a host; a mail link is exactly one plain address ("mailto:" and
// name@domain.tld, no header fields, fragment, second address, display name
// or space). The application's link opener and the host's files channel
// both decide with this rule.
#pragma once

#include <QString>

namespace zm::settings {

enum class ExternalLinkKind { none, web, mail };

// The kind of `text` after trimming; none for anything that is neither.
ExternalLinkKind classifyExternalLink(const QString& text);

} // namespace zm::settings
