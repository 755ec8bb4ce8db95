/*
 * Turns the app layer's providers into plain typed values for a view model. The constructor
 * subscribes one shared callback to each provider it needs and keeps the handles, which the
 * destructor hands back to the container. Getters look up the installed providers on each call and
 * read through `valueOf`, so nothing is cached here. Without installed providers or a container,
 * getters give empty values or 0 and the setter does nothing.
 */
#include "features/framework/app_inputs.h"

namespace zm {

AppInputs::AppInputs(fw::ProviderContainer* container, bool withPeriod, QObject* parent)
    : QObject(parent), m_container(container), m_withPeriod(withPeriod)
{
    const fw::AppDataProviders* p = fw::appDataProviders();
    if (!p || !container)
        return;
    auto notify = [this] { emit changed(); };
    m_handles.append(container->listen(p->database.def, notify));
    m_handles.append(container->listen(p->appSettings.def, notify));
    m_handles.append(container->listen(p->currentBookId.def, notify));
    m_handles.append(container->listen(p->currentBook.def, notify));
    if (withPeriod) {
        m_handles.append(container->listen(p->periodOffset.def, notify));
        m_handles.append(container->listen(p->currentPeriod.def, notify));
    }
}

AppInputs::~AppInputs()
{
    if (!m_container)
        return;
    for (quint64 h : std::as_const(m_handles))
        m_container->unlisten(h);
}

template <typename T>
std::optional<T> AppInputs::valueOf(const fw::Provider<T>& p) const
{
    if (!m_container)
        return std::nullopt;
    // The stored type is compared before the conversion, so a missing value and a value of another
    // type both read as none.
    const fw::ProviderSnapshot s = m_container->snapshot(p, false);
    if (!s.hasValue || s.value.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return fw::detail::fromVariant<T>(s.value);
}

std::shared_ptr<db::AppDatabase> AppInputs::database() const
{
    const fw::AppDataProviders* p = fw::appDataProviders();
    return p ? valueOf(p->database).value_or(nullptr) : nullptr;
}

std::optional<AppSettings> AppInputs::settings() const
{
    const fw::AppDataProviders* p = fw::appDataProviders();
    return p ? valueOf(p->appSettings) : std::nullopt;
}

std::optional<qint64> AppInputs::currentBookId() const
{
    const fw::AppDataProviders* p = fw::appDataProviders();
    return p ? valueOf(p->currentBookId) : std::nullopt;
}

std::optional<db::AccountBook> AppInputs::currentBook() const
{
    const fw::AppDataProviders* p = fw::appDataProviders();
    if (!p)
        return std::nullopt;
    // The provider's value is itself optional, so `valueOf` yields two layers; a provider without
    // a value and a value of "no book" both come out as none.
    return valueOf(p->currentBook).value_or(std::nullopt);
}

qint64 AppInputs::periodOffset() const
{
    const fw::AppDataProviders* p = fw::appDataProviders();
    return p ? valueOf(p->periodOffset).value_or(0) : 0;
}

std::optional<BillingPeriod> AppInputs::period() const
{
    const fw::AppDataProviders* p = fw::appDataProviders();
    return p ? valueOf(p->currentPeriod) : std::nullopt;
}

QString AppInputs::errorMessage() const
{
    const fw::AppDataProviders* p = fw::appDataProviders();
    if (!p || !m_container)
        return QString();
    std::vector<std::shared_ptr<const fw::ProviderDef>> defs{p->database.def, p->appSettings.def,
                                                             p->currentBookId.def, p->currentBook.def};
    // Appended last, so a failure of the database, the settings or the book is reported ahead of
    // the period's.
    if (m_withPeriod)
        defs.push_back(p->currentPeriod.def);
    for (const auto& def : defs) {
        const fw::ProviderSnapshot s = m_container->snapshotOf(def, false);
        if (s.status == fw::ProviderStatus::error)
            return s.errorMessage;
    }
    return QString();
}

void AppInputs::setPeriodOffset(qint64 offset)
{
    const fw::AppDataProviders* p = fw::appDataProviders();
    if (p && m_container)
        m_container->setState(p->periodOffset, offset);
}

} // namespace zm
