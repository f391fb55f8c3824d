#pragma once

#include <QString>

// Text helpers of the database layer that need no database.
namespace SqlText {

// The statement with the keywords true and false (any case, as whole words) replaced by 1 and
// 0, since the engine's SQL has no boolean literals. Quoted text ('...'), quoted names ("...",
// [...], `...`) and comments are left exactly as they are.
QString translateBooleanLiterals(const QString &sql);

// A number in general decimal form with up to 15 significant digits: 4.5, 4.33333333333333,
// and 4 for four.
QString formatNumber(double value);

// `value` as a quoted SQL text literal, every quote inside doubled: O'Brien -> 'O''Brien'.
QString quoted(const QString &value);

// `name` as a quoted SQL name, every double quote inside doubled.
QString quotedName(const QString &name);

} // namespace SqlText
