/*
 * Converts between core byte strings and Qt text; bytes decode as UTF-8, or all of them as Latin-1
 * when any sequence is invalid.
 */
#include "ui/TextConversion.h"

#include <QStringDecoder>

QString ToQString(const std::string& bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(view);
    if (decoder.hasError())
        return QString::fromLatin1(view);
    return text;
}

std::string ToStdString(const QString& text)
{
    return text.toUtf8().toStdString();
}
