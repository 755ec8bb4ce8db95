// Awaiting one method call on a channel: `co_await ChannelCall(channel,
// method, arguments)` resumes the coroutine with the other side's answer
// (a value, an error, or not implemented when nobody handles the channel).
// The answer always arrives queued, never inside the call.
#pragma once

#include "embedding/channels.h"

#include <coroutine>

namespace zm::embedding {

class ChannelCall {
public:
    ChannelCall(const MethodChannel& channel, QString method, EncodableValue arguments)
        : m_channel(channel), m_method(std::move(method)), m_arguments(std::move(arguments))
    {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_channel.invokeMethod(m_method, m_arguments, [this, handle](MethodResult result) {
            m_result = std::move(result);
            handle.resume();
        });
    }
    MethodResult await_resume() { return std::move(m_result); }

private:
    MethodChannel m_channel;
    QString m_method;
    EncodableValue m_arguments;
    MethodResult m_result;
};

} // namespace zm::embedding
