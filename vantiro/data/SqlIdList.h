#pragma once

#include <QList>
#include <QString>

class QSqlQuery;

// Id lists ("3,4,5") as the account and group rows store them, turned into bound
// parameters: ids never reach SQL text.
class SqlIdList
{
public:
    // Parses a comma-separated id text; empty parts are skipped and repeated ids
    // kept once. False (ids empty) when a part is not a decimal integer.
    static bool parse(const QString &text, QList<int> &ids);
    // "?,?,?" for count ids.
    static QString placeholders(int count);
    // Binds the ids, in order, to the query's next positional parameters.
    static void bind(QSqlQuery &query, const QList<int> &ids);
};
