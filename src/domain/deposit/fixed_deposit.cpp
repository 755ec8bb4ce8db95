/*
 * Reads and writes a list of deposits as JSON, and does the arithmetic around them: rates, income,
 * maturity dates, currency conversion and totals. Stored values pass through the field readers in
 * the unnamed namespace, which accept several JSON types and end in one shared refusal for the
 * rest. Amounts are whole minor units in BigInt, while rates are DecimalValue pairs of units and
 * scale, so no sum goes through binary floating point. Conversions first normalize both codes,
 * then probe the rate table, and only then convert. The functions keep no state between calls
 * apart from constant regular expressions.
 */
#include "domain/deposit/fixed_deposit.h"

#include "core/failure.h"
#include "domain/ledger/account_codes.h"
#include "core/json_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <stdexcept>

namespace zm::deposit {

using Json = nlohmann::ordered_json;

namespace {

// Being noreturn, it can stand as the last statement of the value-returning readers below without
// a dummy return.
[[noreturn]] void corruptDeposit() { throw Failure(FailureCode::corruptData, kFixedDepositCorrupt); }

std::optional<qint64> int64OfText(const QString& text)
{
    // The pattern runs first because toLongLong alone also accepts surrounding whitespace. \z
    // matches only at the very end, whereas $ would let a final newline through.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // Digits that overflow 64 bits pass the pattern but clear ok, so "9223372036854775808" gives
    // no value.
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The exponent is narrowed to unsigned, so the caller must bound it first; the parser below does
// so by comparing it with the digit count.
BigInt tenToPower(const BigInt& n) { return boost::multiprecision::pow(BigInt(10), n.convert_to<unsigned>()); }

// Decimal-or-scientific text: [+-] digits [. digits] | . digits, then [eE][+-]digits.
DecimalValue parseDecimalOrScientific(const QString& text)
{
    // Groups: 1 sign, 2 integer digits, 3 the fraction after them, 4 the fraction of a text that
    // starts with a point, 5 the exponent. "5." matches with an empty group 3. Spaces do not
    // match, so callers trim first.
    static const QRegularExpression grammar(
        QStringLiteral("^([+-]?)(?:([0-9]+)(?:\\.([0-9]*))?|\\.([0-9]+))(?:[eE]([+-]?[0-9]+))?\\z"));
    const auto m = grammar.match(text);
    if (!m.hasMatch())
        throwValidation(QStringLiteral("请输入有效的十进制数"));
    // The digits are joined without the point and the scale remembers where it was: ".5" becomes
    // "0" + "5", which is 5 units at scale 1.
    const QString integerPart = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    const QString fraction = m.capturedLength(4) > 0 ? m.captured(4) : m.captured(3);
    BigInt units = bigIntFromDigits((integerPart + fraction).toStdString());
    if (m.captured(1) == QLatin1String("-"))
        units = -units;
    // The exponent stays a BigInt until its range is checked, so a very long one cannot wrap
    // around. The check comes before the zero test and so applies to zero values too.
    BigInt exponent = 0;
    if (m.capturedLength(5) > 0) {
        exponent = *parseBigInt(m.captured(5));
        if (!fitsStorageMinor(exponent))
            throwValidation(QStringLiteral("数值超出精度范围"));
    }
    // "1.25e1" has 125 units and scale 2 - 1 = 1, which is 12.5; "2.5e-3" has 25 units and scale 1
    // + 3 = 4, which is 0.0025.
    const BigInt scale = BigInt(fraction.size()) - exponent;
    // Zero needs no digits shifted, so its scale is just clamped to 0..30. "0e40" is therefore
    // accepted, while "1e40" is refused below.
    if (units.is_zero())
        return DecimalValue(0, scale.sign() < 0 ? 0 : (scale > 30 ? 30 : scale.convert_to<int>()));
    // A negative scale means trailing zeros: "3e2" is 3 units at scale -2 and is stored as 300 at
    // scale 0. The limit of 30 also bounds the power of ten built here.
    if (scale.sign() < 0) {
        if (-scale > 30)
            throwValidation(QStringLiteral("数值超出精度范围"));
        return DecimalValue(units * powerOfTen((-scale).convert_to<int>()), 0);
    }
    if (scale > 30) {
        const BigInt drop = scale - 30;
        // More dropped places than digits: the value rounds to zero.
        const qsizetype digits = integerPart.size() + fraction.size();
        // Equality must still go through the division: "6e-31" drops one place of one digit, and
        // 6/10 rounds up to 1 at scale 30. "6e-32" drops two and is zero. The test also keeps the
        // power of ten below no larger than the text is long.
        if (drop > BigInt(digits))
            return DecimalValue(0, 30);
        return DecimalValue(divideRounded(units, tenToPower(drop), RoundingMode::halfUp), 30);
    }
    return DecimalValue(units, scale.convert_to<int>());
}

// The newer key holds minor units, the older one a decimal in major units, so an older "12.345"
// becomes 1235. The older key is read only when the newer is absent; with neither, the amount is
// 0.
BigInt minorField(const Json& obj, const char* key, const char* olderKey)
{
    const Json* value = jsontext::presentMember(obj, key);
    if (!value) {
        const Json* older = jsontext::presentMember(obj, olderKey);
        if (!older)
            return 0;
        return parseFlexibleDecimal(*older).unitsAt(2, RoundingMode::halfUp);
    }
    // nlohmann reports unsigned numbers as integers too, so this test must come first; otherwise
    // values above the qint64 maximum would wrap.
    if (value->is_number_unsigned())
        return BigInt(value->get<std::uint64_t>());
    if (value->is_number_integer())
        return BigInt(value->get<qint64>());
    if (value->is_string()) {
        const QString text = jsontext::stringOf(*value).trimmed();
        // Blank text counts as 0 here, where the decimal parser would throw a validation failure.
        if (text.isEmpty())
            return 0;
        // Plain whole numbers skip the decimal parser. Text with a leading plus, a point or an
        // exponent takes the line below, where "12.5" rounds to 13 minor units.
        if (auto whole = parseBigInt(text); whole && !text.startsWith(u'+'))
            return *whole;
        return parseFlexibleDecimal(text).unitsAt(0, RoundingMode::halfUp);
    }
    if (value->is_number_float())
        return parseFlexibleDecimal(*value).unitsAt(0, RoundingMode::halfUp);
    corruptDeposit();
}

// The fallback serves an absent key only. A value of the wrong kind, including a float such as
// 3.0, is refused rather than replaced.
qint64 intField(const Json& obj, const char* key, qint64 fallback)
{
    const Json* value = jsontext::presentMember(obj, key);
    if (!value)
        return fallback;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned()
            && value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            corruptDeposit();
        return value->get<qint64>();
    }
    // Unlike minorField, blank or fractional text is not tolerated: it falls through to the
    // refusal.
    if (value->is_string()) {
        if (auto v = int64OfText(jsontext::stringOf(*value).trimmed()))
            return *v;
    }
    corruptDeposit();
}

bool boolField(const Json& obj, const char* key)
{
    const Json* value = jsontext::presentMember(obj, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    // Any nonzero integer is true. The value is read in its own signedness so that large unsigned
    // numbers compare correctly.
    if (value->is_number_integer())
        return !(value->is_number_unsigned() ? value->get<std::uint64_t>() == 0 : value->get<qint64>() == 0);
    // Only these four words are known, in any letter case; other text, blank included, ends in the
    // refusal.
    if (value->is_string()) {
        const QString t = jsontext::stringOf(*value).trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
    }
    corruptDeposit();
}

QString stringField(const Json& obj, const char* key)
{
    const Json* value = jsontext::presentMember(obj, key);
    return value ? jsontext::textForm(*value) : QString();
}

// Trims the id and turns blank text into none, so an id read from JSON is either unset or has
// visible content.
std::optional<QString> nullableId(const Json& obj, const char* key)
{
    const Json* value = jsontext::presentMember(obj, key);
    if (!value)
        return std::nullopt;
    const QString id = jsontext::textForm(*value).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

// Both sides of a conversion go through here, so the f == t tests below compare normalized codes
// and a blank code equals the base.
QString codeOrBase(const std::optional<QString>& code, const ledger::RateTable& rates)
{
    return ledger::normalizeCurrency(code).value_or(rates.anchor());
}

// Three things must hold: no source account paid, the host balance was changed, and no adjustment
// record exists. A blank adjustRecordId counts as none, since an item built in code has not passed
// through nullableId.
bool isRecordless(const FixedDepositItem& item)
{
    return item.fromAssetId == -1 && item.updateAssetBalance
        && (!item.adjustRecordId || item.adjustRecordId->trimmed().isEmpty());
}

// Returns the normalized code rather than the text passed in, as an optional so that fallbacks can
// be chained with value_or.
std::optional<QString> nonBlank(const QString& text)
{
    const auto code = ledger::normalizeCurrency(text);
    return code;
}

} // namespace

// ---- items --------------------------------------------------------------

BigInt FixedDepositItem::resolvedAssetMoneyMinor() const
{
    // An absent asset amount is read as 0, so such items fall back to the deposit's own amount.
    return assetMoneyMinor.sign() > 0 ? assetMoneyMinor : moneyMinor;
}

FixedDepositItem FixedDepositItem::fromJson(const Json& value)
{
    if (!value.is_object())
        corruptDeposit();
    FixedDepositItem item;
    item.moneyMinor = minorField(value, "money_minor", "money");
    item.fromAssetId = intField(value, "from_asset_id", -1);
    item.updateAssetBalance = boolField(value, "update_asset_balance");
    // Without this key the rate keeps its default of zero; the other readers take their defaults
    // as arguments or return them.
    if (const Json* rate = jsontext::presentMember(value, "annual_rate"))
        item.annualRate = parseFlexibleDecimal(*rate);
    item.periodUnit = intField(value, "period_unit", depositPeriodUnitCode(DepositPeriodUnit::years));
    item.periodCount = intField(value, "period_count", 1);
    item.depositDate = intField(value, "deposit_date", 0);
    item.dueDate = intField(value, "due_date", 0);
    item.expectedIncomeMinor = minorField(value, "expected_income_minor", "expected_income");
    item.currency = stringField(value, "c");
    item.assetCurrency = stringField(value, "ac");
    item.assetMoneyMinor = minorField(value, "am_minor", "am");
    item.baseCurrency = stringField(value, "bc");
    item.baseMoneyMinor = minorField(value, "bm_minor", "bm");
    item.remark = stringField(value, "remark");
    item.transferRecordId = nullableId(value, "transfer_record_id");
    item.incomeRecordId = nullableId(value, "income_record_id");
    item.status = intField(value, "status", 0);
    item.adjustRecordId = nullableId(value, "adjust_record_id");
    return item;
}

// Writes only the newer minor-unit keys, so an item read from older keys changes form when saved.
// ordered_json keeps insertion order, which makes the order of these assignments the stored key
// order.
Json FixedDepositItem::toJson() const
{
    Json obj = Json::object();
    // Amounts are written as text because a BigInt may exceed what a JSON integer holds here;
    // minorField reads the text back.
    obj["money_minor"] = bigIntStdText(moneyMinor);
    obj["from_asset_id"] = fromAssetId;
    obj["update_asset_balance"] = updateAssetBalance;
    // Trimming means a rate of 0.02750 is stored as "0.0275" and reads back with a smaller scale
    // but the same value.
    obj["annual_rate"] = formatDecimalValue(annualRate, true).toStdString();
    obj["period_unit"] = periodUnit;
    obj["period_count"] = periodCount;
    obj["deposit_date"] = depositDate;
    obj["due_date"] = dueDate;
    obj["expected_income_minor"] = bigIntStdText(expectedIncomeMinor);
    obj["c"] = currency.toStdString();
    obj["ac"] = assetCurrency.toStdString();
    obj["am_minor"] = bigIntStdText(assetMoneyMinor);
    obj["bc"] = baseCurrency.toStdString();
    obj["bm_minor"] = bigIntStdText(baseMoneyMinor);
    obj["remark"] = remark.toStdString();
    obj["transfer_record_id"] = transferRecordId ? Json(transferRecordId->toStdString()) : Json(nullptr);
    obj["income_record_id"] = incomeRecordId ? Json(incomeRecordId->toStdString()) : Json(nullptr);
    obj["status"] = status;
    // Left out when unset, whereas the two ids above are written as null.
    if (adjustRecordId)
        obj["adjust_record_id"] = adjustRecordId->toStdString();
    return obj;
}

FixedDepositItem FixedDepositItem::copyWith(const FixedDepositItemChanges& c) const
{
    FixedDepositItem item = *this;
    if (c.remark)
        item.remark = *c.remark;
    if (c.status)
        item.status = *c.status;
    // The outer optional says whether to change the id and the inner one is the new value, so one
    // dereference can copy an empty inner optional.
    if (c.incomeRecordId)
        item.incomeRecordId = *c.incomeRecordId;
    return item;
}

QList<FixedDepositItem> decodeFixedDepositList(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return {};
    const auto decoded = jsontext::tryParse(*text);
    if (!decoded || !decoded->is_array())
        corruptDeposit();
    QList<FixedDepositItem> items;
    // An exception from one element leaves the function, so a single unreadable deposit fails the
    // whole list.
    for (const auto& element : *decoded)
        items << FixedDepositItem::fromJson(element);
    return items;
}

std::optional<QString> encodeFixedDepositList(const QList<FixedDepositItem>& items)
{
    if (items.isEmpty())
        return std::nullopt;
    Json array = Json::array();
    for (const auto& item : items)
        array.push_back(item.toJson());
    return jsontext::dump(array);
}

QByteArray appendToEncodedFixedDepositList(QByteArrayView encoded, const FixedDepositItem& item)
{
    // The compact array text is "[", the elements' texts joined by ",", "]";
    // nlohmann writes UTF-8, as jsontext::dump does before turning it into a QString.
    const std::string element = jsontext::dumpTextReplacing(item.toJson());
    const QByteArrayView trimmed = encoded.trimmed();
    QByteArray text;
    // The 2 covers both brackets of a new list. Appending needs one byte less, as the old bracket
    // is dropped before a comma and a new bracket go in.
    text.reserve(trimmed.size() + qsizetype(element.size()) + 2);
    if (trimmed.isEmpty()) {
        text += '[';
    } else {
        // Drops the closing bracket: [A] becomes [A, then [A,B]. An empty array would gain a stray
        // comma, but the encoder writes none for an empty list instead of "[]".
        text += trimmed.chopped(1);
        text += ',';
    }
    text += QByteArrayView(element.data(), qsizetype(element.size()));
    text += ']';
    return text;
}

// ---- decimals and rates ---------------------------------------------------

DecimalValue parseFlexibleDecimal(const Json& value)
{
    if (value.is_number_unsigned())
        return DecimalValue(BigInt(value.get<std::uint64_t>()), 0);
    if (value.is_number_integer())
        return DecimalValue(BigInt(value.get<qint64>()), 0);
    if (value.is_string())
        return parseFlexibleDecimal(jsontext::stringOf(value));
    // The float is parsed from its JSON text, so 0.1 is read as the decimal 0.1 and not as its
    // binary expansion. That text may use an exponent, which the grammar allows.
    if (value.is_number_float())
        return parseDecimalOrScientific(jsontext::dump(value));
    corruptDeposit();
}

DecimalValue parseFlexibleDecimal(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throwValidation(QStringLiteral("请输入有效数值"));
    return parseDecimalOrScientific(trimmed);
}

QString formatDecimalValue(const DecimalValue& value, bool trimTrailingZeros)
{
    // Returning before the trimming matters: with no point in the text, 100 would be cut down to
    // 1.
    if (value.scale() == 0)
        return bigIntText(value.units());
    // Padding to scale + 1 digits leaves one before the point: 5 units at scale 3 become "0005",
    // then "0.005". The sign is taken off first so that zeros do not land in front of it.
    QString digits = bigIntText(abs(value.units())).rightJustified(value.scale() + 1, u'0');
    digits.insert(digits.size() - value.scale(), u'.');
    QString text = (value.units().sign() < 0 ? QStringLiteral("-") : QString()) + digits;
    if (trimTrailingZeros) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
        if (text == QLatin1String("-0"))
            text = QStringLiteral("0");
    }
    return text;
}

DecimalValue percentToAnnualRate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throwValidation(QStringLiteral("请输入年化利率"));
    const DecimalValue percent = parseDecimalOrScientific(trimmed);
    if (percent.sign() < 0)
        throwValidation(QStringLiteral("年化利率不能为负数"));
    // Dividing by 100 just raises the scale by 2: "2.75" is 275 at scale 2, then 275 at scale 4.
    // At scale 29 or 30 that would pass 30, so one or two digits are rounded off instead.
    if (percent.scale() + 2 > 30)
        return DecimalValue(divideRounded(percent.units(), powerOfTen(percent.scale() - 28), RoundingMode::halfUp), 30);
    return DecimalValue(percent.units(), percent.scale() + 2);
}

QString annualRateToPercentString(const DecimalValue& rate)
{
    // Lowers the scale by 2, or multiplies when there are not two places to give up: 0.5 is 5 at
    // scale 1, so 5 × 10 gives "50".
    if (rate.scale() < 2)
        return formatDecimalValue(DecimalValue(rate.units() * powerOfTen(2 - rate.scale()), 0), true);
    return formatDecimalValue(DecimalValue(rate.units(), rate.scale() - 2), true);
}

DecimalValue mul6(const DecimalValue& a, const DecimalValue& b)
{
    // Two factors at scale 6 give a product at scale 12, hence the division by 10^6. For 1.5 ×
    // 0.0275, 1500000 × 27500 / 10^6 is 41250, or 0.041250. Digits of a rate past the sixth place
    // are rounded away before multiplying.
    const BigInt product = a.unitsAt(6, RoundingMode::halfUp) * b.unitsAt(6, RoundingMode::halfUp);
    return DecimalValue(divideRounded(product, powerOfTen(6), RoundingMode::halfUp), 6);
}

DecimalValue calculateExpectedIncome(const DecimalValue& rate, qint64 periodCount, qint64 periodUnit,
                                     const Money& principal)
{
    // The principal's units are minor units, hence scale 2. The rate is applied before the count,
    // and each product is rounded to six places, so swapping the steps can change the last digits.
    const DecimalValue v = mul6(mul6(DecimalValue(principal.units(), 2), rate), DecimalValue(BigInt(periodCount), 0));
    // Dividing by 12 and by 10^4 at once takes scale 6 to scale 2 with a single rounding. For
    // 10000.00 at 0.0275 over 6 months, v is 1650.000000 and 1650000000 / 120000 gives 13750, or
    // 137.50. Years keep scale 6 until expectedIncomeToMinor.
    if (periodUnit == depositPeriodUnitCode(DepositPeriodUnit::months))
        return DecimalValue(divideRounded(v.units(), BigInt(12) * powerOfTen(4), RoundingMode::halfUp), 2);
    return v;
}

BigInt expectedIncomeToMinor(const DecimalValue& income) { return income.unitsAt(2, RoundingMode::halfUp); }

BigInt calculateExpectedIncomeMinor(const DecimalValue& rate, qint64 periodCount, qint64 periodUnit,
                                    const Money& principal)
{
    return expectedIncomeToMinor(calculateExpectedIncome(rate, periodCount, periodUnit, principal));
}

qint64 calculateDueDate(qint64 depositDateMs, qint64 periodCount, qint64 periodUnit)
{
    constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;
    if (depositDateMs > kMaxEpochMs || depositDateMs < -kMaxEpochMs)
        throw std::out_of_range("instant outside the representable date-time range");
    // Local time makes the result depend on the machine's time zone; the term is counted on the
    // calendar, not in fixed milliseconds.
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(depositDateMs, Qt::LocalTime);
    // A count of zero or less moves the date by one unit.
    const qint64 count = periodCount < 1 ? 1 : periodCount;
    const QDate date = start.date();
    qint64 year = date.year();
    int month = date.month();
    if (periodUnit == depositPeriodUnitCode(DepositPeriodUnit::months)) {
        // Months are counted from zero so that division carries into the year: November 2024 plus
        // 3 is 2024 × 12 + 10 + 3 = 24301, giving year 2025 and remainder 1, February.
        const qint64 total = year * 12 + (month - 1) + count;
        year = total / 12;
        month = int(total % 12) + 1;
    } else {
        year += count;
    }
    // Without the clamp, 31 January plus one month would be an invalid date; it becomes the last
    // day of February. 29 February plus one year becomes the 28th.
    const int day = std::min(date.day(), QDate(int(year), month, 1).daysInMonth());
    return QDateTime(QDate(int(year), month, day), start.time(), Qt::LocalTime).toMSecsSinceEpoch();
}

bool isFixedDepositEligibleAccount(int status, int type)
{
    return status == ledger::kAccountActive && type != ledger::kCreditAccountType && type != ledger::kLoanAccountType;
}

// ---- conversions --------------------------------------------------------

bool hasValidRate(const ledger::RateTable& rates, const std::optional<QString>& from, const std::optional<QString>& to)
{
    const QString f = codeOrBase(from, rates);
    const QString t = codeOrBase(to, rates);
    // Equal codes need no rate, so this holds even for a code the table does not list.
    if (f == t)
        return true;
    QStringList missing;
    // The probe is large so that a tiny rate still gives a positive result; a probe of one minor
    // unit could round to 0 and make a usable rate look invalid.
    const BigInt probe = rates.convert(powerOfTen(18), f, t, &missing);
    return missing.isEmpty() && probe.sign() > 0;
}

std::optional<BigInt> tryConvertMinor(const BigInt& amount, const std::optional<QString>& from,
                                      const std::optional<QString>& to, const ledger::RateTable& rates)
{
    const QString f = codeOrBase(from, rates);
    const QString t = codeOrBase(to, rates);
    if (f == t)
        return amount;
    // Checked first because the conversion below passes no list and so would not report a missing
    // rate here.
    if (!hasValidRate(rates, f, t))
        return std::nullopt;
    return rates.convert(amount, f, t);
}

BigInt strictConvertMinor(const BigInt& amount, const std::optional<QString>& from, const std::optional<QString>& to,
                          const ledger::RateTable& rates)
{
    const QString f = codeOrBase(from, rates);
    const QString t = codeOrBase(to, rates);
    if (f == t)
        return amount;
    if (!hasValidRate(rates, f, t))
        throwValidation(QStringLiteral("缺少 ") + f + u'/' + t + QStringLiteral(" 有效汇率，请先维护币种汇率"));
    const BigInt converted = rates.convert(amount, f, t);
    // A valid rate does not ensure a usable result: 1 minor unit at a rate of 0.001 rounds to 0.
    // Zero and negative amounts are exempt.
    if (amount.sign() > 0 && converted.sign() <= 0)
        throwValidation(QStringLiteral("跨币种折算后入账金额过小（0.00），请调整金额或汇率"));
    return converted;
}

BigInt headerConvertMinorToBase(const BigInt& amount, const std::optional<QString>& currency,
                                const ledger::RateTable& rates)
{
    const QString code = codeOrBase(currency, rates);
    if (code == rates.anchor() || amount.is_zero())
        return amount;
    // Returns the amount instead of throwing as strictConvertMinor does, so one missing rate does
    // not stop the whole summary.
    if (!hasValidRate(rates, code, rates.anchor()))
        return amount;
    return rates.convert(amount, code, rates.anchor());
}

FixedDepositHeaderSummary computeDepositHeaderSummary(const QList<FixedDepositItem>& items,
                                                      const ledger::RateTable& rates,
                                                      const QHash<QString, BigInt>& settledIncomeByRecordId)
{
    const QString base = rates.anchor();
    FixedDepositHeaderSummary summary;
    for (const auto& item : items) {
        // The deposit's own currency wins, then the asset's, then the base.
        const QString currency = nonBlank(item.currency).value_or(nonBlank(item.assetCurrency).value_or(base));
        // Stored base amounts count only while their currency is still the table's base. A blank
        // stored code normalizes to none and never matches.
        const bool storedBase = ledger::normalizeCurrency(item.baseCurrency) == base;
        BigInt principal;
        if (currency == base)
            principal = item.moneyMinor;
        else if (storedBase && item.baseMoneyMinor.sign() > 0)
            principal = item.baseMoneyMinor;
        else
            principal = headerConvertMinorToBase(item.moneyMinor, currency, rates);
        BigInt income;
        if (currency == base) {
            // Applies the rate implied by the stored amounts, so income and principal agree. With
            // 10000 stored as 72000 in base, the ratio is 7.2 × 10^12 and an income of 275 becomes
            // 1980. The test on moneyMinor also prevents a division by zero.
            income = item.expectedIncomeMinor;
        } else if (storedBase && item.baseMoneyMinor.sign() > 0 && item.moneyMinor.sign() > 0) {
            const BigInt ratio =
                divideRounded(item.baseMoneyMinor * powerOfTen(12), item.moneyMinor, RoundingMode::halfUp);
            income = divideRounded(item.expectedIncomeMinor * ratio, powerOfTen(12), RoundingMode::halfUp);
        } else {
            income = headerConvertMinorToBase(item.expectedIncomeMinor, currency, rates);
        }
        // Settled deposits add no principal, and a status other than 0 or 1 adds nothing at all.
        if (item.status == 0) {
            summary.activePrincipalMinor += principal;
            summary.activeExpectedIncomeMinor += income;
        } else if (item.status == 1) {
            const auto found = item.incomeRecordId ? settledIncomeByRecordId.constFind(*item.incomeRecordId)
                                                   : settledIncomeByRecordId.constEnd();
            // Amounts from the map are added unconverted, so the caller must supply them in the
            // base currency.
            summary.settledIncomeMinor += found != settledIncomeByRecordId.constEnd() ? *found : income;
        }
    }
    return summary;
}

ModeATransferPlan buildModeATransferPlan(const std::optional<QString>& depositCurrency,
                                         const std::optional<QString>& sourceCurrency, const BigInt& principalMinor,
                                         const ledger::RateTable& rates, const std::optional<QString>& hostCurrency)
{
    ModeATransferPlan plan;
    plan.baseCurrency = rates.anchor();
    plan.hostCurrency = codeOrBase(hostCurrency, rates);
    const QString source = codeOrBase(sourceCurrency, rates);
    // A blank deposit currency means the host's, so hostCurrency has to be resolved before this
    // line.
    plan.depositCurrency = ledger::normalizeCurrency(depositCurrency).value_or(plan.hostCurrency);
    // Each of the three amounts is converted straight from the principal, not from one another, so
    // rounding does not build up.
    plan.fromAmountMinor = strictConvertMinor(principalMinor, plan.depositCurrency, source, rates);
    plan.toAmountMinor = strictConvertMinor(principalMinor, plan.depositCurrency, plan.hostCurrency, rates);
    plan.baseAmountMinor = strictConvertMinor(principalMinor, plan.depositCurrency, plan.baseCurrency, rates);
    // The snapshot stays unset when source and host are both in the base currency, even if the
    // deposit's own currency differs.
    if (!(source == plan.baseCurrency && plan.hostCurrency == plan.baseCurrency))
        plan.snapshot =
            ledger::transferSnapshot(plan.fromAmountMinor, rates, source, plan.hostCurrency, plan.toAmountMinor);
    return plan;
}

// ---- recordless deposits --------------------------------------------------

BigInt recordlessFixedDepositPrincipalMinor(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return 0;
    try {
        BigInt sum = 0;
        for (const auto& item : decodeFixedDepositList(text)) {
            if (isRecordless(item))
                sum += item.resolvedAssetMoneyMinor();
        }
        return sum;
    } catch (const Failure&) {
        // The partial sum is dropped: one unreadable element makes the result 0 even if earlier
        // deposits were counted.
        return 0;
    }
}

QList<RecordlessAnchor> recordlessFixedDepositAnchors(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return {};
    QList<RecordlessAnchor> anchors;
    try {
        for (const auto& item : decodeFixedDepositList(text)) {
            // An absent deposit date is read as 0, so such a deposit gives no anchor although its
            // principal still counts in the sum above.
            if (isRecordless(item) && item.depositDate >= 1 && item.resolvedAssetMoneyMinor().sign() > 0)
                anchors << RecordlessAnchor{item.resolvedAssetMoneyMinor(), item.depositDate};
        }
    } catch (const Failure&) {
        return {};
    }
    // The stable sort keeps deposits with equal times in their stored order.
    std::stable_sort(anchors.begin(), anchors.end(), [](const auto& a, const auto& b) { return a.timeMs > b.timeMs; });
    return anchors;
}

QString depositAdjustRemark(const QString& remark)
{
    const QString trimmed = remark.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("定期存款本金入账") : QStringLiteral("定期存款本金入账：") + trimmed;
}

QString depositIncomeRemark(const QString& remark)
{
    const QString trimmed = remark.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("定期存款收益") : QStringLiteral("定期存款收益：") + trimmed;
}

Json FixedDepositDraft::payload() const
{
    Json list = Json::array();
    // The values carry no keys, so position alone identifies them. Unset optionals are pushed as
    // null to keep later values in place, and a reordering here would change the meaning for a
    // reader.
    list.push_back(hostAssetId);
    list.push_back(principal.toJson());
    list.push_back(formatDecimalValue(annualRate, false).toStdString());
    list.push_back(periodUnit);
    list.push_back(periodCount);
    list.push_back(depositDate);
    list.push_back(dueDate ? Json(*dueDate) : Json(nullptr));
    list.push_back(bigIntStdText(expectedIncomeMinor));
    list.push_back(currency ? Json(currency->toStdString()) : Json(nullptr));
    list.push_back(fromAssetId);
    list.push_back(updateAssetBalance);
    list.push_back(recordAdjust);
    list.push_back(remark.toStdString());
    list.push_back(bookId ? Json(*bookId) : Json(nullptr));
    return list;
}

} // namespace zm::deposit
