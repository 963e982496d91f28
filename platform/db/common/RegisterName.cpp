#include "RegisterName.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>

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

namespace {

// Where a URI's password lies: [begin, end) of name, or begin == end.
std::pair<std::size_t, std::size_t> uriPassword(const std::string& name)
{
    const std::size_t scheme = name.find("://");
    if (!isServerRegister(QString::fromStdString(name.substr(0, scheme == std::string::npos ? 0 : scheme + 3))))
        return {0, 0};
    const std::size_t start = scheme + 3;
    const std::size_t query = name.find('?', start);
    const std::size_t at = name.rfind('@', query == std::string::npos ? std::string::npos : query);
    if (at == std::string::npos || at < start)
        return {0, 0};
    const std::size_t colon = name.find(':', start);
    if (colon == std::string::npos || colon > at)
        return {0, 0};
    return {colon + 1, at};
}

// The values of every password=... setting: a URI's parameters, or the
// key=value form's (quoted or not).
std::vector<std::string> passwordSettings(const std::string& name)
{
    std::vector<std::string> found;
    static const QRegularExpression setting(QStringLiteral("(?:^|[?&\\s])password\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'?|[^&\\s]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto match = setting.globalMatch(QString::fromStdString(name)); match.hasNext();)
        found.push_back(match.next().captured(1).toStdString());
    return found;
}

} // namespace

std::vector<std::string> passwordsIn(const std::string& name)
{
    std::vector<std::string> written;
    const auto [begin, end] = uriPassword(name);
    if (end > begin)
        written.push_back(name.substr(begin, end - begin));
    for (const std::string& value : passwordSettings(name))
        written.push_back(value);
    std::vector<std::string> passwords;
    for (const std::string& password : written) {
        if (password.empty())
            continue;
        passwords.push_back(password);
        // libpq reads a URI's user information only up to a "/": a password
        // holding one reaches its messages in pieces.
        for (std::size_t from = 0, cut; (cut = password.find('/', from)) != std::string::npos; from = cut + 1)
            for (const std::string& piece : {password.substr(from, cut - from), password.substr(cut + 1)})
                if (piece.size() >= 3)
                    passwords.push_back(piece);
        const std::string decoded = QByteArray::fromPercentEncoding(QByteArray::fromStdString(password)).toStdString();
        if (decoded != password)
            passwords.push_back(decoded);
        if (password.size() >= 2 && password.front() == '\'')
            passwords.push_back(password.substr(1, password.size() - (password.back() == '\'' ? 2 : 1)));
    }
    // The longest first, so that no shorter one leaves part of a longer.
    std::sort(passwords.begin(), passwords.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return passwords;
}

std::string withoutPasswords(std::string text, const std::vector<std::string>& passwords)
{
    for (const std::string& password : passwords)
        for (std::size_t at = text.find(password); !password.empty() && at != std::string::npos;
             at = text.find(password, at + 3))
            text.replace(at, password.size(), "...");
    return text;
}

bool namesPassword(const QString& name)
{
    return !passwordsIn(name.toStdString()).empty();
}

QString serverNameWithoutPassword(const QString& name)
{
    // postgresql://user:secret@host/... -> postgresql://user@host/...;
    // password=secret -> password=...
    std::string shown = name.toStdString();
    const auto [begin, end] = uriPassword(shown);
    if (end > begin)
        shown.erase(begin - 1, end - begin + 1);
    return QString::fromStdString(withoutPasswords(shown, passwordsIn(shown)));
}

std::string withPassword(const std::string& uri, const std::string& password)
{
    const std::string encoded = QByteArray::fromStdString(password).toPercentEncoding().toStdString();
    // A user named without a password: the password beside it, so that the
    // name shown without its password is the name as given.
    const std::size_t start = uri.find("://");
    if (start != std::string::npos) {
        const std::size_t hosts = uri.find_first_of("/?", start + 3);
        const std::size_t at = uri.substr(0, hosts).rfind('@');
        const bool user = at != std::string::npos && at > start + 3;
        if (user && uri.substr(start + 3, at - start - 3).find(':') == std::string::npos)
            return uri.substr(0, at) + ":" + encoded + uri.substr(at);
    }
    return uri + (uri.find('?') == std::string::npos ? "?password=" : "&password=") + encoded;
}

} // namespace db
