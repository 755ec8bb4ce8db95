#!/usr/bin/env python3
"""Runs the screen-interface scans (view_model_values.py,
qml_enum_numbers.py, qml_plain_text.py), the record-write scan (record_writes.py), the
catalog-write scan (catalog_writes.py), the
record-type number scan (record_type_numbers.py), the network-access scan
(network_access.py), the catch-all and empty-handler scan (catch_all.py), the
feature-area scan (feature_includes.py) and the lower floors' include scan (data_includes.py) over a small tree written here and checks that each names the offending file and
line, keeps quiet about what is typed, allowed or inside the ledger, and
reports an allow-list entry that matches nothing. Exits 1 on the first
mismatch."""
import os, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalog_writes  # noqa: E402
import catch_all  # noqa: E402
import data_includes  # noqa: E402
import feature_includes  # noqa: E402
import network_access  # noqa: E402
import qml_enum_numbers  # noqa: E402
import qml_plain_text  # noqa: E402
import record_type_numbers  # noqa: E402
import record_writes  # noqa: E402
import view_model_values  # noqa: E402

HEADER = '''#pragma once
class Vm : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap row READ row NOTIFY changed)
    Q_PROPERTY(zm::stats::StatsRow typed READ typed NOTIFY changed)
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
    Q_ENUM(Kind)
public:
    Q_INVOKABLE void submit(const QString& id,
                            const QVariantMap& form);
    Q_INVOKABLE QList<QVariant> rows() const;
    Q_INVOKABLE int count() const; // QVariantMap in a comment only
};
'''
QML = '''import QtQuick
Item {
    // vm.kind === 0 in a comment
    visible: vm.kind === 1
    enabled: 2 !== root.vm.dimension
    opacity: vm.count === 0 ? 1 : 0
    width: vm.kind === Kinds.first ? 1 : 2
}
'''


AREA_WRITER = '''void edit(Connection& c, const QString& id)
{
    c.execute(QStringLiteral("UPDATE record SET remark = ?1 WHERE record_id = ?2"), {QString(), id});
    c.execute(QStringLiteral("UPDATE record_period SET cat_id = 1"));
    ledger::applyNet(c, net);
    // ledger::applyNet in a comment
    row.recordId = QUuid::createUuid().toString();
    const QString tagId = QUuid::createUuid().toString();
}
'''
LEDGER_WRITER = '''void door(Connection& c) { applyNet(c, net); c.execute(QStringLiteral("UPDATE record SET x = 1")); }
'''


def check_record_writes(root):
    write(root, 'src/data/area/area_service.cpp', AREA_WRITER)
    write(root, 'src/data/ledger/record_edit.cpp', LEDGER_WRITER)
    found = record_writes.findings(root)
    expect([(f[0], f[1], f[2]) for f in found], [
        ('src/data/area/area_service.cpp', 3, 'SQL update of record'),
        ('src/data/area/area_service.cpp', 5, 'balance moved outside the ledger'),
        ('src/data/area/area_service.cpp', 7, 'record id made outside the ledger'),
    ], 'record_writes findings')
    allowed = {('src/data/area/area_service.cpp', 'SQL update of record'),
               ('src/data/gone/gone.cpp', 'SQL delete from record')}
    expect(record_writes.stale(found, allowed), [('src/data/gone/gone.cpp', 'SQL delete from record')],
           'record_writes stale entries')


CATALOG_WRITER = '''void commit(Connection& c, qint64 id)
{
    c.execute(QStringLiteral("UPDATE record_category SET sort = ?1 WHERE id = ?2"), {1, id});
    c.execute(QStringLiteral("UPDATE tag_record SET record_id = ?1"), {id});
    const qint64 account = c.insert(db::AssetsTable(), db::AssetsCompanion{.name = name});
    c.update(db::AssetsTable(), db::AssetsCompanion{.balanceMinor = BigInt(0)}, QStringLiteral("id = ?"), {id});
    // c.execute(QStringLiteral("DELETE FROM tag")) in a comment
    c.execute(QStringLiteral("INSERT INTO "
                             "tag (tag_id) VALUES (?1)"), {id});
    c.deleteWhere(
        db::TagsTable(), QStringLiteral("tag_id = ?1"), {id});
}
'''


def check_catalog_writes(root):
    write(root, 'src/data/area/area_commit.cpp', CATALOG_WRITER)
    write(root, 'src/data/catalog/catalog_service.cpp', CATALOG_WRITER)
    found = catalog_writes.findings(root)
    expect([(f[0], f[1], f[2]) for f in found], [
        ('src/data/area/area_commit.cpp', 3, 'SQL update of a catalog table'),
        ('src/data/area/area_commit.cpp', 5, 'account made by table'),
        ('src/data/area/area_commit.cpp', 8, 'SQL insert into a catalog table'),
        ('src/data/area/area_commit.cpp', 10, 'catalog table write'),
    ], 'catalog_writes findings')
    allowed = {('src/data/area/area_commit.cpp', 'account made by table'),
               ('src/data/gone/gone.cpp', 'SQL delete from a catalog table')}
    expect(catalog_writes.stale(found, allowed), [('src/data/gone/gone.cpp', 'SQL delete from a catalog table')],
           'catalog_writes stale entries')


def check_feature_includes(root):
    write(root, 'src/features/home/home_notifier.cpp',
          '#include "features/home/home_data.h"\n#include "features/framework/screen_inputs.h"\n'
          '#include "features/budget/budget_providers.h"\n')
    write(root, 'src/features/framework/after_replace.cpp',
          '#include "features/framework/after_replace.h"\n// #include "features/home/home_providers.h"\n'
          '#include "features/home/home_providers.h"\n')
    write(root, 'src/features/home/qml/HomePage.qml',
          'Item {\n    HomeCard {}\n    BudgetCard { } // a Budget card\n    // BudgetSheet {}\n}\n')
    write(root, 'src/features/home/qml/HomeCard.qml', 'Item {}\n')
    write(root, 'src/features/budget/qml/BudgetCard.qml', 'Item {}\n')
    write(root, 'src/features/budget/qml/BudgetSheet.qml', 'Item {}\n')
    write(root, 'src/features/framework/qml/SharedRow.qml', 'Item { HomeCard {} }\n')
    includes = feature_includes.include_crossings(root)
    expect([(c[0], c[1], c[2], c[3]) for c in includes], [
        ('src/features/framework/after_replace.cpp', 3, 'framework', 'features/home/home_providers.h'),
        ('src/features/home/home_notifier.cpp', 3, 'home', 'features/budget/budget_providers.h'),
    ], 'feature_includes include crossings')
    qml = feature_includes.qml_crossings(root)
    expect(sorted((c[0], c[1], c[2], c[3]) for c in qml), [
        ('src/features/framework/qml/SharedRow.qml', 1, 'framework', 'HomeCard'),
        ('src/features/home/qml/HomePage.qml', 3, 'home', 'BudgetCard'),
    ], 'feature_includes QML crossings')
    allowed = {('home', 'BudgetCard'), ('home', 'BudgetSheet')}
    expect(feature_includes.stale(qml, allowed), [('home', 'BudgetSheet')], 'feature_includes stale entries')


TYPE_NUMBERS = '''void f(const LedgerRecord& record, int billType, std::optional<qint64> type)
{
    if (record.type == 2 || 9 != billType) {}
    if (type && *type != 16 && record.subType == 1) {}
    if (ledger::recordTypeOf(record.type) == ledger::RecordType::transfer) {}
    // record.type == 3 in a comment
    const QString text = QStringLiteral("type == 4");
    if (category.type == 1) {}
}
'''


def check_record_type_numbers(root):
    write(root, 'src/data/area/area_rules.cpp', TYPE_NUMBERS)
    write(root, 'src/domain/ledger/ledger_rules.cpp', 'bool f(int type) { return type == 2; }\n')
    expect([f[:3] for f in record_type_numbers.findings(root)], [
        ('src/data/area/area_rules.cpp', 3, 'record.type'),
        ('src/data/area/area_rules.cpp', 3, 'billType'),
        ('src/data/area/area_rules.cpp', 4, 'type'),
        ('src/data/area/area_rules.cpp', 8, 'category.type'),
    ], 'record_type_numbers findings')
    allow = write(root, 'allow', 'src/data/area/area_rules.cpp: category.type  # a category type\n'
                  'src/data/gone.cpp: asset.type\n')
    expect(record_type_numbers.problems(root, allow), [
        'src/data/area/area_rules.cpp:3: `record.type == 2` compares a record type with a bare number; '
        'use ledger::RecordType',
        'src/data/area/area_rules.cpp:3: `9 != billType` compares a record type with a bare number; '
        'use ledger::RecordType',
        'src/data/area/area_rules.cpp:4: `type != 16` compares a record type with a bare number; '
        'use ledger::RecordType',
        'tools/record_type_numbers.allow:2: src/data/gone.cpp: asset.type matches nothing any more; remove it',
    ], 'record_type_numbers problems')


def check_data_includes(root):
    write(root, 'src/data/catalog/category_copy.cpp',
          '#include "data/catalog/catalog_queries.h"\n#include "data/ledger/record_edit.h"\n')
    write(root, 'src/data/ledger/record_list.cpp',
          '#include "data/catalog/catalog_queries.h"\n'
          '#include "data/category_transfer/category_transfer_service.h"\n')
    write(root, 'src/domain/automation/links.cpp',
          '// #include "domain/auto_bill/card_tails.h"\n#include "domain/bank_card/card_tail_text.h"\n'
          '#include "domain/auto_bill/card_tails.h"\n')
    write(root, 'src/domain/auto_bill/quick.cpp', '#include "domain/automation/entity_refs.h"\n')
    write(root, 'src/domain/catalog/currency.cpp', '#include "domain/automation/url_scheme.h"\n')
    write(root, 'src/features/area/page.cpp', '#include "data/catalog/category_transfer_service.h"\n')
    found = data_includes.findings(root)
    expect([(f[0], f[1], f[2]) for f in found], [
        ('src/data/catalog/category_copy.cpp', 2, 'data/ledger'),
        ('src/data/ledger/record_list.cpp', 2, 'data/category_transfer'),
        ('src/domain/automation/links.cpp', 3, 'domain/auto_bill'),
        ('src/domain/catalog/currency.cpp', 1, 'domain/automation'),
    ], 'data_includes findings')
    allowed = {('src/data/catalog/category_copy.cpp', 'data/ledger'), ('src/data/gone/gone.cpp', 'data/debt')}
    expect(data_includes.stale(found, allowed), [('src/data/gone/gone.cpp', 'data/debt')],
           'data_includes stale entries')
    expect([(f[0], f[1], f[2]) for f in data_includes.moved_findings(root)], [
        ('src/features/area/page.cpp', 1, 'data/category_transfer/category_transfer_service.h'),
    ], 'data_includes moved headers')


def check_public_headers(root):
    write(root, 'src/features/home/home_notifier.cpp',
          '#include "features/budget/budget_public.h"\n#include "features/budget/budget_providers.h"\n'
          '#include "features/stats/budget_public.h"\n')
    write(root, 'src/features/framework/after_replace.cpp', '#include "features/budget/budget_public.h"\n')
    write(root, 'src/features/budget/budget_public.h',
          '#pragma once\n#include "features/framework/provider_container.h"\n'
          '#include "features/budget/budget_providers.h"\n')
    write(root, 'src/features/stats/stats_public.h', '#pragma once\n')
    write(root, 'src/features/stats/budget_public.h', '#pragma once\n')
    includes = feature_includes.include_crossings(root)
    expect(sorted((c[0], c[1], c[3]) for c in includes if not feature_includes.passes(c, set())), [
        ('src/features/framework/after_replace.cpp', 1, 'features/budget/budget_public.h'),
        ('src/features/home/home_notifier.cpp', 2, 'features/budget/budget_providers.h'),
        ('src/features/home/home_notifier.cpp', 3, 'features/stats/budget_public.h'),
    ], 'feature_includes crossings past the public headers')
    write(root, 'src/features/framework/app_providers.cpp',
          '#include "data/db/database.h"\n#include "data/ledger/ledger_queries.h"\n'
          '// #include "data/backup/backup_service.h"\n#include "data/backup/backup_service.h"\n')
    found = feature_includes.framework_data_includes(root)
    expect(found, [('src/features/framework/app_providers.cpp', 4, 'backup')], 'feature_includes framework data')
    allowed = {('src/features/framework/app_providers.cpp', 'backup'),
               ('src/features/framework/gone.cpp', 'auto_bill')}
    expect(feature_includes.framework_data_report(found, allowed), 1, 'feature_includes framework data stale entry')
    expect(feature_includes.public_header_problems(includes, root), [
        ('src/features/budget/budget_public.h', 3, 'includes features/budget/budget_providers.h of its own area'),
        ('src/features/stats/stats_public.h', 1, 'no other area includes it: fold it back into the area'),
    ], 'feature_includes public header problems')


CATCHES = '''void f() {
    try { g(); } catch (const Failure&) {}
    try { g(); } catch (...) { h(); }
    try { g(); } catch (...) {
        // Kept: handed back unchanged.
        e = std::current_exception();
    }
    try { g(); } catch ( ... ) { e = std::current_exception(); } // kept: the carrier
    // a catch (...) named in a comment only
}
'''


NETWORK_USER = '''// A QNetworkAccessManager named in a comment only
#include <QNetworkAccessManager>
/* QNetworkAccessManager in a block
   comment */ int x;
auto m = std::make_shared<QNetworkAccessManager>(); // QNetworkAccessManager
'''


def check_network_access(root):
    write(root, 'src/data/area/area_client.cpp', NETWORK_USER)
    write(root, 'src/platform/net/http_client.cpp', '#include <QNetworkAccessManager>\n')
    found = network_access.findings(root)
    expect([(f[0], f[1]) for f in found], [('src/data/area/area_client.cpp', 2), ('src/data/area/area_client.cpp', 5)],
           'network_access findings')
    allowed = {'src/data/area/area_client.cpp': 'a reason', 'src/data/gone/gone.cpp': 'a reason'}
    expect(network_access.stale(found, allowed), ['src/data/gone/gone.cpp'], 'network_access stale entries')


EMPTY_HANDLERS = '''void f() {
    try { g(); } catch (const Failure&) {}
    try {
        g();
    } catch (const Failure&) {
        // Dropped: a comment is no reason in code.
    } catch (const fw::ContainerDisposed&) {
        countDropped(DropReason::scopeGone);
    }
    try { g(); } catch (const PageFull&) { /* ends the scan */ }
    const char* text = "catch (const Failure&) {}"; // catch (const Failure&) {}
    const qint64 big = 1'900'000'000;
    try { g('}'); } catch (const Failure& e) { throw; }
}
'''


def check_catch_all(root):
    write(root, 'src/core/carrier.cpp', CATCHES)
    expect(catch_all.findings(root), [('src/core/carrier.cpp', 3, 'try { g(); } catch (...) { h(); }')],
           'catch_all findings')
    write(root, 'src/data/area/steps.cpp', EMPTY_HANDLERS)
    expect(catch_all.empty_handlers(root), [
        ('src/core/carrier.cpp', 2, 'Failure'),
        ('src/data/area/steps.cpp', 2, 'Failure'),
        ('src/data/area/steps.cpp', 5, 'Failure'),
        ('src/data/area/steps.cpp', 10, 'PageFull'),
    ], 'catch_all empty handlers')
    allow = write(root, 'allow', '# signals\nsrc/data/area/steps.cpp PageFull  # ends the scan\n'
                  'src/core/carrier.cpp Failure\nsrc/data/gone.cpp StaleComputation  # gone\n')
    expect(catch_all.empty_problems(root, allow), [
        'src/data/area/steps.cpp:2: empty catch (Failure) handler: call countDropped with its reason or pass it on',
        'src/data/area/steps.cpp:5: empty catch (Failure) handler: call countDropped with its reason or pass it on',
        'tools/catch_all.allow:4: src/data/gone.cpp StaleComputation matches nothing any more; remove it',
    ], 'catch_all empty handlers with allow-list')


LABELS = '''import QtQuick
import QtQuick.Controls
Item {
    Label { text: "保存" }
    Label { text: qsTr("取消") }
    Label {
        text: vm.name
    }
    Label {
        textFormat: Text.PlainText
        text: vm.name
    }
    Text { text: "a" + vm.count; textFormat: Text.StyledText }
    contentItem: Label {
        Rectangle { Text { text: "{" } }
        text: row.title // "}"
    }
    Label {
        Text { textFormat: Text.PlainText; text: vm.inner }
    }
    // Label { text: vm.commented }
}
'''


def check_qml_plain_text(root):
    write(root, 'src/features/area/qml/Labels.qml', LABELS)
    write(root, 'src/ui/kit/qml/ZorvelTitle.qml', 'import QtQuick.Controls\nLabel {\n    font.pixelSize: 16\n}\n')
    expect(qml_plain_text.findings(root), [
        ('src/features/area/qml/Labels.qml', 6, 'Label'),
        ('src/features/area/qml/Labels.qml', 14, 'Label'),
        ('src/features/area/qml/Labels.qml', 18, 'Label'),
        ('src/ui/kit/qml/ZorvelTitle.qml', 2, 'Label'),
    ], 'qml_plain_text findings')


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)
    return path


def expect(got, wanted, what):
    if got != wanted:
        print('%s:\n  got    %r\n  wanted %r' % (what, got, wanted))
        sys.exit(1)


def main():
    with tempfile.TemporaryDirectory() as root:
        check_record_writes(root)
    with tempfile.TemporaryDirectory() as root:
        check_catalog_writes(root)
    with tempfile.TemporaryDirectory() as root:
        check_feature_includes(root)
    with tempfile.TemporaryDirectory() as root:
        check_data_includes(root)


        check_public_headers(root)
    with tempfile.TemporaryDirectory() as root:
        check_catch_all(root)
    with tempfile.TemporaryDirectory() as root:
        check_record_type_numbers(root)
    with tempfile.TemporaryDirectory() as root:
        check_network_access(root)
    with tempfile.TemporaryDirectory() as root:
        check_qml_plain_text(root)
    with tempfile.TemporaryDirectory() as root:
        write(root, 'src/features/area/vm.h', HEADER)
        write(root, 'src/features/area/qml/Page.qml', QML)
        allow = write(root, 'allow', '# none\n')
        expect(view_model_values.problems(root, allow), [
            'src/features/area/vm.h:4: property row exchanges a QVariantMap/QVariantList with QML',
            'src/features/area/vm.h:9: invokable submit exchanges a QVariantMap/QVariantList with QML',
            'src/features/area/vm.h:11: invokable rows exchanges a QVariantMap/QVariantList with QML',
        ], 'view model values without allow-list')
        write(root, 'allow', 'src/features/area/vm.h:row  # an open-ended document\nsrc/features/area/vm.h\n'
              'src/features/gone.h\n')
        expect(view_model_values.problems(root, allow), [
            'tools/view_model_values.allow:3: src/features/gone.h matches nothing any more; remove it',
        ], 'view model values with allow-list')

        names = write(root, 'names', 'dimension  # listed by name\n')
        expect(qml_enum_numbers.problems(root, names, write(root, 'allow-none', '')), [
            'src/features/area/qml/Page.qml:4: `vm.kind === 1` compares an enum-valued property with a bare number',
            'src/features/area/qml/Page.qml:5: `2 !== root.vm.dimension` compares an enum-valued property with a '
            'bare number',
        ], 'enum comparisons without allow-list')
        expect(qml_enum_numbers.problems(root, names, write(root, 'allow-page', 'src/features/area/qml/Page.qml\n'
                                                           'src/Gone.qml\n')), [
            'tools/qml_enum_numbers.allow:2: src/Gone.qml matches nothing any more; remove it',
        ], 'enum comparisons with allow-list')
    return 0


if __name__ == '__main__':
    sys.exit(main())
