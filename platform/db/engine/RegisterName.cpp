#include "RegisterName.h"

#include <QRegularExpression>

namespace db {

bool isServerRegister(const QString& name)
{
    return name.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString shownServerName(const QString& name)
{
    return QStringLiteral("\u201E") + serverNameWithoutPassword(name) + QStringLiteral("\u201D");
}

QString serverNameWithoutPassword(const QString& name)
{
    // postgresql://user:secret@host/... -> postgresql://user@host/...
    static const QRegularExpression password(QStringLiteral("^([a-z]+://[^:@/]*):[^@/]*@"),
                                             QRegularExpression::CaseInsensitiveOption);
    QString shown = name;
    shown.replace(password, QStringLiteral("\\1@"));
    static const QRegularExpression parameter(QStringLiteral("([?&]password=)[^&]*"),
                                              QRegularExpression::CaseInsensitiveOption);
    shown.replace(parameter, QStringLiteral("\\1..."));
    return shown;
}

} // namespace db
