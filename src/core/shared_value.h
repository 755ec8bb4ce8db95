// The one immutable value shared by every reader, for values handed out
// often that are too big to copy (record lists kept in a `std::vector`): the
// reads of the data layer return them, the statistics results keep them and
// the providers pass them on. A `QList` is already shared on copy and needs
// no wrapper.
#pragma once

#include <QThreadPool>

#include <cstddef>
#include <memory>
#include <utility>

namespace zm {

// An immutable value shared by every copy: copying costs a reference count.
// Two Shared compare equal only when they hold the same object, so a value
// read again (a new object) always counts as a change. A default-made one
// holds an empty T. A container of kReleasedOffLoopFrom elements or more is
// freed on a thread of the global pool when its last copy goes: freeing the
// ledger's 100,000 entries takes the UI loop about 10 ms. The elements must
// then be freeable on any thread (plain values, QString, shared_ptr).
template <typename T>
class Shared {
public:
    static constexpr std::size_t kReleasedOffLoopFrom = 2048;

    Shared() = default;
    Shared(T value) : m_value(make(std::move(value))) {}

    const T& get() const { return m_value ? *m_value : emptyValue(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }
    auto begin() const { return get().begin(); }
    auto end() const { return get().end(); }
    auto size() const { return get().size(); }
    bool empty() const { return get().empty(); }
    decltype(auto) operator[](std::size_t i) const { return get()[i]; }

    friend bool operator==(const Shared& a, const Shared& b) { return a.m_value == b.m_value; }

private:
    static std::shared_ptr<const T> make(T value)
    {
        if constexpr (requires(const T& v) { std::size_t(v.size()); }) {
            if (std::size_t(value.size()) >= kReleasedOffLoopFrom)
                return std::shared_ptr<const T>(new T(std::move(value)), &releaseOffLoop);
        }
        return std::make_shared<const T>(std::move(value));
    }

    // Deletes on a pool thread; inline once the pool is gone (at exit).
    static void releaseOffLoop(const T* held)
    {
        if (QThreadPool* pool = QThreadPool::globalInstance())
            pool->start([held] { delete held; });
        else
            delete held;
    }

    static const T& emptyValue()
    {
        static const T empty{};
        return empty;
    }

    std::shared_ptr<const T> m_value;
};

} // namespace zm
