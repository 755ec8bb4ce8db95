// The long lists of the statistics screens as QML reads them (QML
// `StatsRowsModel`): one gadget per row under the role `row`, updated in
// place (features/framework/keyed_rows_model.h).
#pragma once

#include "features/framework/keyed_rows_model.h"

namespace zm::stats {

class StatsRowsModel : public zm::fw::KeyedRowsModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a statistics view model")

public:
    using KeyedRowsModel::KeyedRowsModel;
};

} // namespace zm::stats
