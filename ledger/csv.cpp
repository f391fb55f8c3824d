#include "ledger/csv.h"

#include <QStringDecoder>

namespace Csv {

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

} // namespace

QString field(const QString &value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"'))
        && !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray write(const QList<QStringList> &records)
{
    QString text;
    for (const QStringList &record : records) {
        QStringList fields;
        fields.reserve(record.size());
        for (const QString &value : record)
            fields << field(value);
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return kByteOrderMark + text.toUtf8();
}

Parsed parse(const QByteArray &bytes)
{
    Parsed result;
    QByteArrayView body(bytes);
    if (body.startsWith(kByteOrderMark))
        body = body.sliced(kByteOrderMark.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        result.error = QStringLiteral("文件不是 UTF-8 编码的文本。");
        return result;
    }

    QStringList record;
    QString value;
    bool inQuotes = false;
    bool quotedField = false;  // the current field was quoted and its closing quote was read
    bool recordStarted = false;
    int line = 1;
    int recordLine = 1;
    const auto endField = [&] {
        record << value;
        value.clear();
        quotedField = false;
    };
    const auto endRecord = [&] {
        endField();
        result.records << record;
        result.lines << recordLine;
        record.clear();
        recordStarted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!recordStarted) {
            recordStarted = true;
            recordLine = line;
        }
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    value += c;
                    ++i;
                } else {
                    inQuotes = false;
                    quotedField = true;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                value += c;
            }
            continue;
        }
        if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            ++i;
            ++line;
            endRecord();
        } else if (c == QLatin1Char('\n')) {
            ++line;
            endRecord();
        } else if (c == QLatin1Char('"') && value.isEmpty() && !quotedField) {
            inQuotes = true;
        } else if (quotedField || c == QLatin1Char('"')) {
            result.error = QStringLiteral("第 %1 行：引号的用法不合规则（字段内的引号须写成两个）。").arg(line);
            return result;
        } else {
            value += c;
        }
    }
    if (inQuotes) {
        result.error = QStringLiteral("第 %1 行：引号没有结束。").arg(recordLine);
        return result;
    }
    if (recordStarted)
        endRecord();
    return result;
}

} // namespace Csv
