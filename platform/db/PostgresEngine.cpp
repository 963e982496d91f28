#include "PostgresEngine.h"

#include "Exception.h"
#include "RowStore.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <unordered_map>

namespace db {

namespace {

QString say(const char* text)
{
    return QCoreApplication::translate("Register", text);
}

// The server's types of whole numbers: int2, int4, int8.
bool integerType(Oid type)
{
    return type == 21 || type == 23 || type == 20;
}

std::string lower(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return folded;
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The pieces of a statement that matter here: words, string literals and
// the rest, so that a LIKE pattern and the spelling of each name can be
// found without being fooled by quotes or comments.
struct Token {
    enum Kind { Word, String, Other } kind;
    std::size_t begin, end;
};

std::vector<Token> tokens(const std::string& sql)
{
    std::vector<Token> list;
    std::size_t i = 0;
    const std::size_t n = sql.size();
    auto isWordStart = [](unsigned char c) { return c == '_' || c >= 0x80 || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); };
    auto isWord = [&](unsigned char c) { return isWordStart(c) || (c >= '0' && c <= '9') || c == '$'; };
    while (i < n) {
        const char c = sql[i];
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t close = sql.find("*/", i + 2);
            i = close == std::string::npos ? n : close + 2;
        } else if (c == '\'' || c == '"') {
            const std::size_t begin = i++;
            while (i < n) {
                if (sql[i] == c && i + 1 < n && sql[i + 1] == c)
                    i += 2;
                else if (sql[i++] == c)
                    break;
            }
            // An E'...' literal knows backslash escapes: left as it is.
            const bool escaped = c == '\'' && begin > 0 && (sql[begin - 1] | 0x20) == 'e'
                              && !list.empty() && list.back().end == begin;
            list.push_back({c == '\'' && !escaped ? Token::String : Token::Other, begin, i});
        } else if (isWordStart(static_cast<unsigned char>(c))) {
            const std::size_t begin = i;
            while (i < n && isWord(static_cast<unsigned char>(sql[i])))
                ++i;
            list.push_back({Token::Word, begin, i});
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else {
            list.push_back({Token::Other, i, i + 1});
            ++i;
        }
    }
    return list;
}

bool wordIs(const std::string& sql, const Token& token, std::string_view word)
{
    return token.kind == Token::Word && token.end - token.begin == word.size()
        && lower(std::string_view(sql).substr(token.begin, word.size())) == word;
}

// What the engine needs of a statement it reads, from one pass over it:
// the text to send, with ESCAPE '' after every LIKE pattern written as a
// literal; the first spelling of each name by its folded form; whether it
// begins with a reading word (the session's read-only default stops any
// other that would write); whether anything but blanks and comments follows
// a semicolon (a second statement, which would not run with the first).
struct ReadingText {
    std::string text;
    std::unordered_map<std::string, std::string> spelling;
    bool reads = false;
    bool several = false;
};

ReadingText readingText(const std::string& sql)
{
    ReadingText reading;
    const std::vector<Token> list = tokens(sql);
    auto isSemicolon = [&](const Token& token) { return token.kind == Token::Other && sql[token.begin] == ';'; };
    std::size_t first = 0;
    while (first < list.size() && list[first].kind == Token::Other && sql[list[first].begin] == '(')
        ++first;
    reading.reads = first < list.size()
                 && (wordIs(sql, list[first], "select") || wordIs(sql, list[first], "values")
                     || wordIs(sql, list[first], "table") || wordIs(sql, list[first], "with"));
    std::size_t copied = 0;
    bool ended = false; // a semicolon was met
    for (std::size_t t = 0; t < list.size(); ++t) {
        const Token& token = list[t];
        if (ended && !isSemicolon(token))
            reading.several = true;
        ended = ended || isSemicolon(token);
        if (token.kind == Token::Word)
            reading.spelling.emplace(lower(std::string_view(sql).substr(token.begin, token.end - token.begin)),
                                     sql.substr(token.begin, token.end - token.begin));
        if ((wordIs(sql, token, "like") || wordIs(sql, token, "ilike")) && t + 1 < list.size()
            && list[t + 1].kind == Token::String && !(t + 2 < list.size() && wordIs(sql, list[t + 2], "escape"))) {
            reading.text.append(sql, copied, list[t + 1].end - copied);
            reading.text += " ESCAPE ''";
            copied = list[t + 1].end;
        }
    }
    reading.text.append(sql, copied, std::string::npos);
    return reading;
}

std::string lostConnectionMessage(const QString& shown, const std::string& reason)
{
    return say(QT_TRANSLATE_NOOP("Register",
                                 "Veza sa serverom registra %1 je prekinuta (%2). Proverite da li server radi i da "
                                 "li je mreža u redu; sledeća radnja sama ponovo uspostavlja vezu."))
        .arg(shown, QString::fromStdString(trimmed(reason)))
        .toStdString();
}

} // namespace

// The names of the schema as the server keeps them, read once: every table
// and view on the search path with its columns, keys and rules.
struct PostgresEngine::Names {
    struct Column {
        std::string name;
        Oid type = 0;
        bool numbered = false; // identity or serial
        int keyPosition = 0;   // place in the primary key, 1-based; 0 when not in it
    };
    struct Table {
        Oid oid = 0;
        std::string name;
        std::map<int, Column> columns; // by attribute number
        std::map<std::string, std::vector<std::string>> references; // foreign key name: its columns
        std::map<std::string, std::string> rules;                   // check name: its text
    };
    std::map<std::string, Table> byName; // by folded name
    std::map<Oid, const Table*> byOid;

    const Table* find(const std::string& name) const
    {
        const auto found = byName.find(lower(name));
        return found == byName.end() ? nullptr : &found->second;
    }
    const Column* column(const Table& table, const std::string& name) const
    {
        for (const auto& [number, column] : table.columns)
            if (lower(column.name) == lower(name))
                return &column;
        return nullptr;
    }
};

PostgresEngine::Result& PostgresEngine::Result::operator=(Result&& other) noexcept
{
    std::swap(m_result, other.m_result);
    return *this;
}

PostgresEngine::Result::~Result()
{
    PQclear(m_result);
}

bool PostgresEngine::Result::failed() const
{
    const ExecStatusType status = PQresultStatus(m_result);
    return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
}

std::string PostgresEngine::Result::state() const
{
    const char* code = PQresultErrorField(m_result, PG_DIAG_SQLSTATE);
    return code ? code : "";
}

std::string PostgresEngine::Result::field(int code) const
{
    const char* text = PQresultErrorField(m_result, code);
    return text ? text : "";
}

int PostgresEngine::Result::rows() const
{
    return PQntuples(m_result);
}

const char* PostgresEngine::Result::value(int row, int column) const
{
    return PQgetvalue(m_result, row, column);
}

bool PostgresEngine::Result::null(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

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

// A statement whose rows are wanted runs at once, in one round trip as a
// bare PQexec would, and its result waits for readAll(); one whose rows are
// not (a table opened to find one row later) is only described. The session
// reads only, so a statement that would write is refused by the server; one
// that does not even begin with a reading word is not sent at all, and the
// data set refuses it.
class PostgresReadStatement : public ReadStatement {
public:
    PostgresReadStatement(PostgresEngine& engine, const std::string& sql, const std::vector<std::int64_t>& parameters,
                          bool rowsWanted)
    {
        const ReadingText reading = readingText(sql);
        if (reading.several)
            throw Exception(severalStatementsMessage());
        m_readsOnly = reading.reads;
        if (!m_readsOnly)
            return;
        const std::unordered_map<std::string, std::string>& spelling = reading.spelling;
        const std::string& text = reading.text;
        std::vector<std::string> values;
        for (std::int64_t parameter : parameters)
            values.push_back(std::to_string(parameter));
        std::vector<const char*> pointers;
        for (const std::string& value : values)
            pointers.push_back(value.c_str());
        engine.ensureConnected();
        engine.names();
        const std::vector<Oid> types(values.size(), 20);
        PostgresEngine::Result description;
        if (rowsWanted) {
            m_result = PostgresEngine::Result(PQexecParams(engine.handle(), text.c_str(), int(values.size()),
                                                           types.data(), pointers.data(), nullptr, nullptr, 0));
            engine.check(m_result, true);
        } else {
            // Only its columns: the server checks the tables and columns
            // when it prepares the statement, and sends no row.
            engine.check(PostgresEngine::Result(
                             PQprepare(engine.handle(), "", text.c_str(), int(types.size()), types.data())),
                         true);
            description = PostgresEngine::Result(PQdescribePrepared(engine.handle(), ""));
            engine.check(description, true);
        }
        PGresult* rows = rowsWanted ? m_result.get() : description.get();
        const int count = PQnfields(rows);
        // A table the names read before do not know (another tool made the
        // register anew since): the names are read again, once.
        for (int c = 0; c < count; ++c)
            if (PQftable(rows, c) != 0 && !engine.names().byOid.count(PQftable(rows, c))) {
                engine.m_names.reset();
                break;
            }
        const auto& names = engine.names();
        m_columns.resize(count);
        for (int c = 0; c < count; ++c) {
            ResultColumn& column = m_columns[c];
            const std::string name = PQfname(rows, c);
            const auto spelled = spelling.find(lower(name));
            column.name = spelled == spelling.end() ? name : spelled->second;
            column.integer = integerType(PQftype(rows, c));
            const auto table = names.byOid.find(PQftable(rows, c));
            if (table == names.byOid.end())
                continue;
            const auto tableSpelled = spelling.find(table->second->name);
            column.table = tableSpelled == spelling.end() ? table->second->name : tableSpelled->second;
            const auto origin = table->second->columns.find(PQftablecol(rows, c));
            if (origin != table->second->columns.end()) {
                column.origin = origin->second.name;
                column.autoIncrement = origin->second.numbered && origin->second.keyPosition > 0;
            }
        }
    }

    const std::vector<ResultColumn>& columns() const override { return m_columns; }
    void findKinds() override {}
    bool readsOnly() const override { return m_readsOnly; }
    // The statement ran when it was made.
    void tryRun() override {}
    // The server sorts as its plan finds best, and its sort does not keep
    // the order of rows with equal keys: no walk is promised.
    std::string walk() override { return {}; }

    void readAll(const ReadPlan& plan, RowStore& store, std::vector<std::int64_t>& rowIds) override
    {
        PGresult* rows = m_result.get();
        const int count = PQntuples(rows);
        const std::size_t fieldCount = plan.columnOf.size();
        store.reserve(std::size_t(count));
        if (plan.rowIdFirst)
            rowIds.reserve(rowIds.size() + std::size_t(count));
        for (int r = 0; r < count; ++r) {
            if (plan.rowIdFirst)
                rowIds.push_back(std::strtoll(PQgetvalue(rows, r, 0), nullptr, 10));
            for (std::size_t f = 0; f < fieldCount; ++f) {
                const int column = plan.columnOf[f];
                if (PQgetisnull(rows, r, column)) {
                    store.appendNull(f);
                    continue;
                }
                const char* text = PQgetvalue(rows, r, column);
                const int length = PQgetlength(rows, r, column);
                if (plan.kinds[f] != FieldKind::Integer) {
                    store.appendText(f, text, std::size_t(length));
                    continue;
                }
                std::int32_t number = 0;
                if (!TField::parseInteger(std::string_view(text, std::size_t(length)), number))
                    throw Exception(say(QT_TRANSLATE_NOOP("Register",
                                                          "Registar se ne može pročitati: %1 „%2” nije ceo broj "
                                                          "između -2147483648 i 2147483647."))
                                        .arg(QString::fromStdString(plan.labels[f]), QString::fromUtf8(text, length)));
                store.appendInteger(f, number);
            }
            store.endRow();
        }
        // The rows are in the store now: the server's copy goes at once.
        m_result = PostgresEngine::Result();
    }

private:
    PostgresEngine::Result m_result;
    std::vector<ResultColumn> m_columns;
    bool m_readsOnly = false;
};

// The outermost write is a transaction of its own; a write inside another
// is a savepoint. Rolled back unless committed. What a write checks first
// (its row still there, the rows it refers to) it locks as it reads, so that
// the checks still hold when it is made.
class PostgresWriteTransaction : public WriteTransaction {
public:
    explicit PostgresWriteTransaction(PostgresEngine& engine) : m_engine(engine)
    {
        if (engine.m_depth == 0) {
            engine.ensureConnected();
            // The transaction's number comes with its BEGIN, in the same
            // round trip: should the answer to its COMMIT be lost, the
            // server is asked by it what became of the write.
            const PostgresEngine::Result begun = engine.run("BEGIN READ WRITE; SELECT txid_current()");
            m_number = begun.rows() == 1 ? begun.value(0, 0) : "";
        } else {
            engine.run("SAVEPOINT dataset_write");
        }
        ++engine.m_depth;
    }
    void commit() override
    {
        const bool outermost = m_engine.m_depth == 1;
        m_open = false;
        --m_engine.m_depth;
        try {
            m_engine.run(outermost ? "COMMIT" : "RELEASE dataset_write");
        } catch (const Exception& error) {
            if (!outermost)
                throw;
            if (PQstatus(m_engine.handle()) == CONNECTION_OK) {
                m_engine.request("ROLLBACK");
                throw;
            }
            // The connection went with the COMMIT under way: found out, not guessed.
            if (const std::optional<bool> committed = m_engine.committed(m_number)) {
                if (*committed)
                    return;
                throw Exception(say(QT_TRANSLATE_NOOP("Register",
                                                      "Nije sačuvano: veza sa serverom je prekinuta pre nego što je "
                                                      "upis završen, pa server ništa nije upisao. Sačuvajte ponovo.")));
            }
            throw EUnknownOutcome(error.Message());
        }
    }
    ~PostgresWriteTransaction() override
    {
        if (!m_open)
            return;
        m_engine.m_depth = std::max(0, m_engine.m_depth - 1);
        if (PQstatus(m_engine.handle()) != CONNECTION_OK)
            return;
        try {
            if (m_engine.m_depth == 0) {
                m_engine.request("ROLLBACK");
            } else {
                m_engine.request("ROLLBACK TO dataset_write");
                m_engine.request("RELEASE dataset_write");
            }
        } catch (...) {
            // The server went away: it rolled the transaction back itself.
        }
    }

private:
    PostgresEngine& m_engine;
    bool m_open = true;
    std::string m_number; // txid_current() of the outermost transaction
};

std::optional<bool> PostgresEngine::committed(const std::string& transaction)
{
    if (transaction.empty())
        return std::nullopt;
    // A backend that lost its client may still be finishing the COMMIT it
    // read: "in progress" is asked again for a while; a server that cannot
    // be reached again for as long leaves the outcome unknown.
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        try {
            ensureConnected();
            const Result status = run("SELECT txid_status($1)", {transaction.c_str()}, true);
            const std::string answer = status.null(0, 0) ? std::string() : status.value(0, 0);
            if (answer == "committed")
                return true;
            if (answer == "aborted")
                return false;
            if (answer != "in progress")
                return std::nullopt; // too old to be known
        } catch (const Exception&) {
            // Not reachable yet: asked again.
        }
    }
    return std::nullopt;
}

std::unique_ptr<PostgresEngine> PostgresEngine::open(const QString& uri, int lockTimeoutMs,
                                                     const PasswordQuestion& ask)
{
    std::unique_ptr<PostgresEngine> engine(new PostgresEngine);
    engine->m_uri = uri;
    engine->m_lockTimeout = lockTimeoutMs;
    engine->m_ask = ask;
    engine->connect();
    return engine;
}

PostgresEngine::~PostgresEngine()
{
    PQfinish(m_connection);
}

void PostgresEngine::connect()
{
    const QByteArray uri = m_uri.toUtf8();
    for (;;) {
        // A server that does not answer is given up after ten seconds,
        // unless the URI says otherwise.
        const char* keywords[] = {"connect_timeout", "dbname", "fallback_application_name", "password", nullptr};
        const char* values[] = {"10", uri.constData(), "kolvara", m_password ? m_password->c_str() : nullptr, nullptr};
        PQfinish(m_connection);
        m_connection = PQconnectdbParams(keywords, values, 1);
        if (PQstatus(m_connection) == CONNECTION_OK)
            break;
        if (PQconnectionNeedsPassword(m_connection) && !m_password && m_ask) {
            m_password = m_ask(shownServerName(m_uri));
            if (m_password)
                continue;
            throw Exception(say(QT_TRANSLATE_NOOP("Register",
                                                  "Registar %1 nije otvoren: server traži lozinku, a nije data."))
                                .arg(shownServerName(m_uri)));
        }
        throw Exception(say(QT_TRANSLATE_NOOP("Register", "Server registra %1 nije dostupan: %2"))
                            .arg(shownServerName(m_uri),
                                 QString::fromStdString(trimmed(PQerrorMessage(m_connection)))));
    }
    prepareSession();
}

void PostgresEngine::prepareSession()
{
    // Reads by default, so that a query can never write; text in UTF-8;
    // string literals as the standard says (a backslash is a backslash).
    // The planner underestimates how many persons a case-insensitive prefix
    // finds and then walks the persons' index city by city, keeping a memo
    // of each city: one pass over the persons with a hash join is two to
    // three times faster for every search with a box filled, and the plans
    // of the others stay as they are.
    execute("SET default_transaction_read_only = on; SET client_encoding = 'UTF8'; "
            "SET standard_conforming_strings = on; SET enable_memoize = off; SET lock_timeout = "
            + std::to_string(m_lockTimeout));
}

void PostgresEngine::ensureConnected()
{
    if (PQstatus(m_connection) == CONNECTION_OK)
        return;
    // A write under way went with the connection; the transaction that
    // holds it ends first, and the next operation connects again.
    if (m_depth > 0)
        throw Exception(lostConnectionMessage(shownServerName(m_uri), PQerrorMessage(m_connection)));
    PQreset(m_connection);
    if (PQstatus(m_connection) != CONNECTION_OK)
        throw Exception(say(QT_TRANSLATE_NOOP("Register",
                                              "Server registra %1 još nije dostupan (%2). Pokušajte ponovo kad "
                                              "proradi."))
                            .arg(shownServerName(m_uri),
                                 QString::fromStdString(trimmed(PQerrorMessage(m_connection)))));
    prepareSession();
}

void PostgresEngine::setLockTimeout(int milliseconds)
{
    m_lockTimeout = milliseconds;
    if (PQstatus(m_connection) == CONNECTION_OK)
        execute("SET lock_timeout = " + std::to_string(milliseconds));
}

PostgresEngine::Result PostgresEngine::request(const std::string& sql, const std::vector<const char*>& parameters) const
{
    PGresult* result = parameters.empty()
                         ? PQexec(m_connection, sql.c_str())
                         : PQexecParams(m_connection, sql.c_str(), int(parameters.size()), nullptr,
                                        parameters.data(), nullptr, nullptr, 0);
    if (!result || PQstatus(m_connection) != CONNECTION_OK) {
        const std::string reason = PQerrorMessage(m_connection);
        PQclear(result);
        throw Exception(lostConnectionMessage(shownServerName(m_uri), reason));
    }
    return Result(result);
}

PostgresEngine::Result PostgresEngine::run(const std::string& sql, const std::vector<const char*>& parameters,
                                           bool reading) const
{
    Result result = request(sql, parameters);
    check(result, reading);
    return result;
}

void PostgresEngine::execute(const std::string& sql)
{
    run(sql);
}

void PostgresEngine::check(const Result& result, bool reading) const
{
    if (!result.get() || PQstatus(m_connection) != CONNECTION_OK)
        throw Exception(lostConnectionMessage(shownServerName(m_uri), PQerrorMessage(m_connection)));
    if (!result.failed())
        return;
    const std::string state = result.state();
    const std::string message = result.field(PG_DIAG_MESSAGE_PRIMARY);
    if (state == "55P03" || state == "57014")
        throw Exception(reading ? lockedMessage() : busyMessage());
    if (state == "40001" || state == "40P01")
        throw Exception(conflictMessage());
    if (state == "25006")
        throw Exception(readOnlyMessage(message));
    if (state.rfind("53", 0) == 0)
        throw Exception(diskFullMessage());
    if (state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0)
        throw Exception(lostConnectionMessage(shownServerName(m_uri), message));
    throw Exception(message.empty() ? trimmed(PQresultErrorMessage(result.get())) : message);
}

const PostgresEngine::Names& PostgresEngine::names() const
{
    if (m_names)
        return *m_names;
    auto names = std::make_unique<Names>();
    const Result columns = run(
        "SELECT c.oid, c.relname, a.attnum, a.attname, a.atttypid, "
        "       a.attidentity <> '' OR coalesce(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false), "
        "       coalesce(array_position(k.conkey, a.attnum), 0) "
        "FROM pg_class c "
        "JOIN pg_namespace n ON n.oid = c.relnamespace AND n.nspname = ANY (current_schemas(false)) "
        "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
        "LEFT JOIN pg_constraint k ON k.conrelid = c.oid AND k.contype = 'p' "
        "WHERE c.relkind IN ('r', 'v', 'm', 'p', 'f') ORDER BY c.oid, a.attnum",
        {}, true);
    for (int r = 0; r < columns.rows(); ++r) {
        Names::Table& table = names->byName[lower(columns.value(r, 1))];
        table.oid = Oid(std::strtoul(columns.value(r, 0), nullptr, 10));
        table.name = columns.value(r, 1);
        Names::Column& column = table.columns[std::atoi(columns.value(r, 2))];
        column.name = columns.value(r, 3);
        column.type = Oid(std::strtoul(columns.value(r, 4), nullptr, 10));
        column.numbered = columns.value(r, 5)[0] == 't';
        column.keyPosition = std::atoi(columns.value(r, 6));
    }
    const Result rules = run(
        "SELECT c.conrelid, c.conname, c.contype, pg_get_constraintdef(c.oid), "
        "       array_to_string(ARRAY(SELECT a.attname FROM unnest(c.conkey) WITH ORDINALITY AS k(number, place) "
        "                             JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.number "
        "                             ORDER BY k.place), ',') "
        "FROM pg_constraint c WHERE c.contype IN ('f', 'c')",
        {}, true);
    for (auto& [folded, table] : names->byName)
        names->byOid[table.oid] = &table;
    for (int r = 0; r < rules.rows(); ++r) {
        const auto table = names->byOid.find(Oid(std::strtoul(rules.value(r, 0), nullptr, 10)));
        if (table == names->byOid.end())
            continue;
        auto& owner = const_cast<Names::Table&>(*table->second);
        if (rules.value(r, 2)[0] == 'f') {
            std::vector<std::string> list;
            const QStringList parts = QString::fromUtf8(rules.value(r, 4)).split(',');
            for (const QString& part : parts)
                list.push_back(part.toStdString());
            owner.references[rules.value(r, 1)] = list;
        } else {
            owner.rules[rules.value(r, 1)] = rules.value(r, 3);
        }
    }
    m_names = std::move(names);
    return *m_names;
}

std::string PostgresEngine::tableName(const std::string& table) const
{
    const Names::Table* found = names().find(table);
    return quoteIdentifier(found ? found->name : table);
}

std::string PostgresEngine::columnName(const std::string& table, const std::string& column) const
{
    const Names::Table* found = names().find(table);
    const Names::Column* named = found ? names().column(*found, column) : nullptr;
    return quoteIdentifier(named ? named->name : column);
}

std::string PostgresEngine::rowIdExpression(const std::string& table) const
{
    const Names::Table* found = names().find(table);
    std::vector<const Names::Column*> key;
    if (found)
        for (const auto& [number, column] : found->columns)
            if (column.keyPosition > 0)
                key.push_back(&column);
    std::sort(key.begin(), key.end(), [](auto* a, auto* b) { return a->keyPosition < b->keyPosition; });
    const bool whole = std::all_of(key.begin(), key.end(), [](auto* c) { return integerType(c->type); });
    if (whole && key.size() == 1)
        return quoteIdentifier(key[0]->name) + "::int8";
    // Two keys of 32 bits (a city's country and number) make one of 64.
    if (whole && key.size() == 2)
        return "((" + quoteIdentifier(key[0]->name) + "::int8 << 32) | (" + quoteIdentifier(key[1]->name)
             + "::int8 & 4294967295))";
    throw Exception(say(QT_TRANSLATE_NOOP("Register",
                                          "Tabela „%1” na serveru nema ključ od jednog ili dva cela broja, pa se "
                                          "njeni redovi ne mogu razlikovati."))
                        .arg(QString::fromStdString(table)));
}

std::unique_ptr<ReadStatement> PostgresEngine::prepareRead(const std::string& sql,
                                                           const std::vector<std::int64_t>& parameters, bool rowsWanted)
{
    return std::make_unique<PostgresReadStatement>(*this, sql, parameters, rowsWanted);
}

std::string PostgresEngine::tableStatement(const std::string& table, const std::vector<std::string>& keyColumns) const
{
    const std::string rowId = rowIdExpression(table);
    std::string sql = "SELECT " + rowId + " AS rowid, * FROM " + tableName(table);
    for (std::size_t i = 0; i < keyColumns.size(); ++i)
        sql += (i ? " AND " : " WHERE ") + columnName(table, keyColumns[i]) + " = $" + std::to_string(i + 1);
    return sql + " ORDER BY 1" + (keyColumns.empty() ? "" : " LIMIT 1");
}

std::vector<std::string> PostgresEngine::primaryKey(const std::string& table)
{
    std::vector<std::pair<int, std::string>> key;
    if (const Names::Table* found = names().find(table))
        for (const auto& [number, column] : found->columns)
            if (column.keyPosition > 0)
                key.emplace_back(column.keyPosition, column.name);
    std::sort(key.begin(), key.end());
    std::vector<std::string> columns;
    for (const auto& [position, name] : key)
        columns.push_back(name);
    return columns;
}

bool PostgresEngine::numbersKeysItself(const std::string& table, const std::string& column)
{
    const Names::Table* found = names().find(table);
    const Names::Column* named = found ? names().column(*found, column) : nullptr;
    return named && named->numbered && primaryKey(table).size() == 1;
}

std::unique_ptr<WriteTransaction> PostgresEngine::beginWrite()
{
    return std::make_unique<PostgresWriteTransaction>(*this);
}

// Counted in the engine's depth as a write transaction is, so that the
// engine does not connect again inside it. READ ONLY makes the server
// refuse a write in it; the write's savepoint takes the refusal back and
// leaves the transaction as it was. The server takes a REPEATABLE READ
// transaction's moment at its first statement, run here at once.
class PostgresReadTransaction : public ReadTransaction {
public:
    PostgresReadTransaction(PostgresEngine& engine, ReadIsolation isolation) : m_engine(engine)
    {
        if (engine.m_depth > 0)
            throw Exception(say(QT_TRANSLATE_NOOP("Register", "Veza već ima otvorenu transakciju.")));
        engine.ensureConnected();
        engine.run(isolation == ReadIsolation::OneMoment ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"
                                                         : "BEGIN ISOLATION LEVEL READ COMMITTED READ ONLY",
                   {}, true);
        ++engine.m_depth;
        m_open = true;
        try {
            if (isolation == ReadIsolation::OneMoment)
                engine.run("SELECT 1", {}, true);
        } catch (...) {
            end();
            throw;
        }
    }
    void commit() override
    {
        m_open = false;
        --m_engine.m_depth;
        m_engine.run("COMMIT", {}, true);
    }
    ~PostgresReadTransaction() override { end(); }

private:
    void end()
    {
        if (!m_open)
            return;
        m_open = false;
        m_engine.m_depth = std::max(0, m_engine.m_depth - 1);
        if (PQstatus(m_engine.handle()) != CONNECTION_OK)
            return; // the server ended it with the connection
        try {
            m_engine.request("ROLLBACK");
        } catch (...) {
        }
    }

    PostgresEngine& m_engine;
    bool m_open = false;
};

std::unique_ptr<ReadTransaction> PostgresEngine::beginRead(ReadIsolation isolation)
{
    return std::make_unique<PostgresReadTransaction>(*this, isolation);
}

namespace {

// The text of a value for the server; nothing for NULL.
struct Parameters {
    std::vector<std::string> texts;
    std::vector<bool> nulls;
    void add(FieldKind kind, const CellValue& value)
    {
        nulls.push_back(value.null);
        texts.push_back(value.null ? std::string() : kind == FieldKind::Integer ? std::to_string(value.integer) : value.text);
    }
    void add(std::int64_t number)
    {
        nulls.push_back(false);
        texts.push_back(std::to_string(number));
    }
    std::vector<const char*> pointers() const
    {
        std::vector<const char*> list;
        for (std::size_t i = 0; i < texts.size(); ++i)
            list.push_back(nulls[i] ? nullptr : texts[i].c_str());
        return list;
    }
    std::string next() const { return "$" + std::to_string(texts.size()); }
    // " AND column IS NOT DISTINCT FROM $n ..." for the columns a write
    // compares with what was seen; a text letter for letter, whatever the
    // column's type (citext would take "ana" for "Ana").
    std::string seen(const PostgresEngine& engine, const RowWrite& write)
    {
        std::string condition;
        for (std::size_t i = 0; i < write.compared.size(); ++i) {
            if (!write.compared[i])
                continue;
            add(write.kinds[i], write.seen[i]);
            const bool text = write.kinds[i] == FieldKind::Text;
            condition += " AND " + engine.columnName(write.table, write.columns[i]) + (text ? "::text" : "")
                       + " IS NOT DISTINCT FROM " + next() + (text ? "::text" : "");
        }
        return condition;
    }
};

} // namespace

bool PostgresEngine::rowExists(const std::string& table, const std::vector<std::string>& columns,
                               const std::vector<FieldKind>& kinds, const std::vector<CellValue>& values)
{
    Parameters parameters;
    std::string where;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        parameters.add(kinds[i], values[i]);
        where += (i ? " AND " : " WHERE ") + columnName(table, columns[i]) + " = " + parameters.next();
    }
    const std::vector<const char*> pointers = parameters.pointers();
    // Inside a write, the row found stays until the write is done.
    return run("SELECT 1 FROM " + tableName(table) + where + " LIMIT 1" + (m_depth > 0 ? " FOR KEY SHARE" : ""),
               pointers, m_depth == 0)
               .rows()
        > 0;
}

WrittenRow PostgresEngine::writeRow(const RowWrite& write)
{
    const bool byRowId = write.keyColumn.empty();
    const std::string table = tableName(write.table);
    const std::string key = byRowId ? rowIdExpression(write.table) : columnName(write.table, write.keyColumn);

    std::string returning;
    for (const std::string& column : write.columns)
        returning += (returning.empty() ? "" : ", ") + columnName(write.table, column);
    if (byRowId)
        returning += (returning.empty() ? "" : ", ") + rowIdExpression(write.table);

    std::vector<std::size_t> written;
    for (std::size_t i = 0; i < write.columns.size(); ++i)
        if (write.written[i])
            written.push_back(i);

    Parameters parameters;
    std::string sql;
    if (write.kind == RowWrite::Kind::Insert) {
        std::string columns, values;
        for (std::size_t i : written) {
            parameters.add(write.kinds[i], write.values[i]);
            columns += (columns.empty() ? "" : ", ") + columnName(write.table, write.columns[i]);
            values += (values.empty() ? "" : ", ") + parameters.next();
        }
        if (write.numberKey) {
            columns += (columns.empty() ? "" : ", ") + key;
            values += (values.empty() ? "" : ", ") + ("(SELECT coalesce(max(" + key + "), 0) + 1 FROM " + table + ")");
        }
        sql = columns.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                              : "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")";
        sql += " RETURNING " + returning;
    } else if (write.kind == RowWrite::Kind::Check || written.empty()) {
        parameters.add(write.key);
        sql = "SELECT " + returning + " FROM " + table + " WHERE " + key + " = " + parameters.next() + " FOR UPDATE";
    } else {
        std::string assignments;
        for (std::size_t i : written) {
            parameters.add(write.kinds[i], write.values[i]);
            assignments += (assignments.empty() ? "" : ", ") + columnName(write.table, write.columns[i]) + " = "
                         + parameters.next();
        }
        parameters.add(write.key);
        sql = "UPDATE " + table + " SET " + assignments + " WHERE " + key + " = " + parameters.next();
        sql += parameters.seen(*this, write) + " RETURNING " + returning;
    }

    const std::vector<const char*> pointers = parameters.pointers();
    const Result result = request(sql, pointers);
    if (result.failed())
        throw Exception(explainRefusal(write, result));
    WrittenRow row;
    row.rows = result.rows();
    if (row.rows == 0)
        return row;
    row.values.resize(write.columns.size());
    for (std::size_t column = 0; column < write.columns.size(); ++column) {
        CellValue& value = row.values[column];
        value.null = result.null(0, int(column));
        if (value.null)
            continue;
        const char* text = result.value(0, int(column));
        if (write.kinds[column] == FieldKind::Text)
            value.text = text;
        else if (!TField::parseInteger(text, value.integer))
            throw Exception(say(QT_TRANSLATE_NOOP("Register", "Registar je sačuvao „%1” kao %2, a to nije ceo broj."))
                                .arg(QString::fromUtf8(text), QString::fromStdString(write.labels[column])));
    }
    if (byRowId)
        row.rowId = std::strtoll(result.value(0, int(write.columns.size())), nullptr, 10);
    return row;
}

int PostgresEngine::deleteRow(const RowWrite& write)
{
    Parameters parameters;
    parameters.add(write.key);
    const std::string key
        = write.keyColumn.empty() ? rowIdExpression(write.table) : columnName(write.table, write.keyColumn);
    std::string sql = "DELETE FROM " + tableName(write.table) + " WHERE " + key + " = $1";
    sql += parameters.seen(*this, write);
    const std::vector<const char*> pointers = parameters.pointers();
    const Result result = request(sql, pointers);
    if (result.state() == "23503")
        throw Exception(stillReferencedMessage());
    check(result);
    return std::atoi(PQcmdTuples(result.get()));
}

std::string PostgresEngine::explainRefusal(const RowWrite& write, const Result& refusal)
{
    auto index = [&write](const std::string& column) -> int {
        for (std::size_t i = 0; i < write.columns.size(); ++i)
            if (lower(write.columns[i]) == lower(column))
                return int(i);
        return -1;
    };
    const std::string state = refusal.state();
    const Names::Table* table = names().find(write.table);
    if (state == "23502") {
        const std::string column = refusal.field(PG_DIAG_COLUMN_NAME);
        const int i = index(column);
        return missingValueMessage(i < 0 ? column : write.labels[std::size_t(i)]);
    }
    if (state == "23503") {
        if (!table)
            return unknownReferenceMessage();
        const auto reference = table->references.find(refusal.field(PG_DIAG_CONSTRAINT_NAME));
        if (reference == table->references.end())
            return unknownReferenceMessage();
        std::vector<std::string> labels, values;
        for (const std::string& column : reference->second) {
            const int i = index(column);
            if (i < 0)
                return unknownReferenceMessage();
            const CellValue& value = write.values[std::size_t(i)];
            labels.push_back(write.labels[std::size_t(i)]);
            values.push_back(value.null ? std::string()
                             : write.kinds[std::size_t(i)] == FieldKind::Integer ? std::to_string(value.integer)
                                                                                  : value.text);
        }
        return danglingReferenceMessage(labels, values);
    }
    if (state == "23514") {
        // "CHECK ((length((ime)::text) <= 255))": the rule alone.
        std::string rule;
        if (table) {
            const auto found = table->rules.find(refusal.field(PG_DIAG_CONSTRAINT_NAME));
            if (found != table->rules.end())
                rule = found->second;
        }
        if (rule.rfind("CHECK ((", 0) == 0 && rule.size() > 10)
            rule = rule.substr(8, rule.size() - 10);
        return brokenRuleMessage(rule.empty() ? refusal.field(PG_DIAG_CONSTRAINT_NAME) : rule);
    }
    if (state == "23505")
        return duplicateKeyMessage();
    check(refusal);
    return refusal.field(PG_DIAG_MESSAGE_PRIMARY);
}

} // namespace db
