/*
 * Finds the fixed texts that the program's message boxes show, in its C++ sources. Sources are
 * stripped of comments with positions kept. Every function body and QString constant starting at
 * the first column is indexed by name. Each call of the box functions, each Refusal{...} and each
 * emit Lost(...) is then split into arguments. Collect turns an argument into the string literals
 * it is made of, following assignments in the enclosing function and the indexed definitions up to
 * three levels deep. The texts land, deduplicated and with a "path:line" location, in the titles
 * or pieces of the result.
 */
#include "MessageTexts.h"

#include "ManualPages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Comments blanked out, string literals and positions kept, so that line numbers still hold.
QString WithoutComments(const QString& code) {
    QString out = code;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < n && code[i] != c; ++i) {
                if (code[i] == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == QLatin1Char('/') && i + 1 < n && code[i + 1] == QLatin1Char('/')) {
            // The newline ending a line comment is not blanked, so line counts stay the same.
            for (; i < n && code[i] != QLatin1Char('\n'); ++i)
                out[i] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && i + 1 < n && code[i + 1] == QLatin1Char('*')) {
            for (; i < n && !(code[i] == QLatin1Char('*') && i + 1 < n && code[i + 1] == QLatin1Char('/'));
                 ++i) {
                if (code[i] != QLatin1Char('\n'))
                    out[i] = QLatin1Char(' ');
            }
            if (i + 1 < n)
                out[i] = out[i + 1] = QLatin1Char(' ');
            ++i;
        }
    }
    return out;
}

// The index just past the bracket that closes the one at `open`, string literals skipped; -1 when unbalanced.
qsizetype Closing(const QString& code, qsizetype open) {
    // Only brackets of the same kind are counted, with literals skipped. For "f(a(b))" with open
    // at 1, the depth goes 1, 2, 1, 0 and 7 is returned. Comments are not handled, so it runs on
    // code already passed through WithoutComments.
    const QChar opening = code[open];
    const QChar closing = opening == QLatin1Char('(')   ? QLatin1Char(')')
                          : opening == QLatin1Char('{') ? QLatin1Char('}')
                                                        : QLatin1Char(']');
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            for (++i; i < code.size() && code[i] != c; ++i) {
                if (code[i] == QLatin1Char('\\'))
                    ++i;
            }
        } else if (c == opening) {
            ++depth;
        } else if (c == closing && --depth == 0) {
            return i + 1;
        }
    }
    return -1;
}

QString Unescaped(const QString& literal) {
    QString text;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        if (literal[i] != QLatin1Char('\\') || i + 1 == literal.size()) {
            text += literal[i];
            continue;
        }
        const QChar e = literal[++i];
        text +=
            e == QLatin1Char('n') || e == QLatin1Char('r') || e == QLatin1Char('t') ? QLatin1Char(' ') : e;
    }
    return text;
}

// An expression with its string literals taken out: each becomes "@n", n its place in `literals`, and each
// character literal a blank one, so that patterns over the code meet no quoted text.
struct Masked {
    QString code;
    QStringList literals;
};

// For example, QStringLiteral("Cannot open ") + name becomes QStringLiteral("@0") + name, with
// "Cannot open " as literal 0. An unterminated literal runs to the end of the expression.
Masked Mask(const QString& expression) {
    Masked masked;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression[i];
        if (c != QLatin1Char('"') && c != QLatin1Char('\'')) {
            masked.code += c;
            continue;
        }
        const qsizetype from = i + 1;
        for (++i; i < expression.size() && expression[i] != c; ++i) {
            if (expression[i] == QLatin1Char('\\'))
                ++i;
        }
        if (c == QLatin1Char('\'')) {
            masked.code += QStringLiteral("' '");
            continue;
        }
        masked.code += QStringLiteral("\"@%1\"").arg(masked.literals.size());
        masked.literals.append(Unescaped(expression.mid(from, i - from)));
    }
    return masked;
}

// The literals left in masked code, adjacent ones joined as the compiler joins them.
QStringList Literals(const Masked& masked) {
    // A run is one placeholder followed by any others separated only by white space. "@0" "@1"
    // gives one text, while "@0" + x + "@1" gives two.
    static const QRegularExpression run(QStringLiteral("\"@\\d+\"(?:\\s*\"@\\d+\")*"));
    static const QRegularExpression one(QStringLiteral("@(\\d+)"));
    QStringList texts;
    for (auto it = run.globalMatch(masked.code); it.hasNext();) {
        QString joined;
        for (auto p = one.globalMatch(it.next().captured(0)); p.hasNext();)
            joined += masked.literals.value(p.next().captured(1).toInt());
        texts.append(joined);
    }
    return texts;
}

struct Definition {
    QString body;
};

class Scanner {
public:
    // Every file is indexed before any box is scanned, so a box in one file can follow a function
    // or constant from another.
    explicit Scanner(const QList<SourceFile>& sources) {
        for (const SourceFile& source : sources)
            codes.append({source.path, WithoutComments(source.text)});
        for (const auto& code : codes)
            IndexDefinitions(code.second);
    }

    BoxTexts Scan() {
        // Lost carries a box's text from the port to the tool that shows it.
        static const QRegularExpression box(
            QStringLiteral("(::|\\b)(Show|Ask|AskBox|AskFailure|RefuseStart)\\s*\\(|\\bRefusal\\s*\\{|"
                           "\\bemit\\s+(Lost)\\s*\\("));
        for (const auto& [path, code] : codes) {
            for (auto it = box.globalMatch(code); it.hasNext();) {
                const auto match = it.next();
                if (match.captured(1) == QLatin1String("::"))
                    continue; // the definition of the function, not a box
                // open is the "(" or "{" that ends the match; a bracket with no partner drops the
                // match.
                const qsizetype open = match.capturedEnd() - 1;
                const qsizetype close = Closing(code, open);
                if (close < 0)
                    continue;
                const QString where =
                    path + QLatin1Char(':') + QString::number(code.left(open).count(QLatin1Char('\n')) + 1);
                const QString context = EnclosingFunction(code, match.capturedStart());
                // Takes the text strictly between the brackets: for "Show(a, b)", with open 4 and
                // close 10, it is mid(5, 4), which is "a, b".
                const QStringList arguments = Arguments(code.mid(open + 1, close - open - 2));
                if (arguments.isEmpty())
                    continue;
                const QString name = match.captured(2);
                const bool titled = name == QLatin1String("Show") || name == QLatin1String("Ask") ||
                                    name == QLatin1String("AskBox") || name == QLatin1String("AskFailure");
                if (titled) {
                    for (const QString& title : Collect(arguments[0], context, 0))
                        Add(result.titles, title, where);
                }
                // Titled boxes give argument 0 as title and argument 1 as fixed text; untitled
                // ones give argument 0 only. Later arguments are never read.
                for (qsizetype a = titled ? 1 : 0; a < arguments.size() && a < (titled ? 2 : 1); ++a) {
                    for (const QString& piece : Collect(arguments[a], context, 0))
                        Add(result.pieces, piece, where);
                }
            }
        }
        return result;
    }

private:
    // Texts are compared after white space is collapsed, and the first location found for a text
    // is the one kept.
    void Add(QList<BoxText>& list, const QString& text, const QString& where) {
        const QString collapsed = CollapsedText(text);
        static const QRegularExpression letters(QStringLiteral("[A-Za-z]"));
        // Separators between values (": ", "]") and patterns that are filled in are no text of their own.
        if (collapsed.count(letters) < 3 || collapsed.contains(QLatin1String("%1")))
            return;
        for (const BoxText& known : list) {
            if (known.text == collapsed)
                return;
        }
        list.append({collapsed, where});
    }

    // Bodies are indexed by bare name, so equal names from different classes or files share one
    // list of bodies.
    void IndexDefinitions(const QString& code) {
        // Functions start at the first column (namespaces are not indented); constants likewise.
        static const QRegularExpression function(
            QStringLiteral("^(?!namespace\\b|return\\b|if\\b|for\\b|while\\b|switch\\b)[A-Za-z_][^;{}=()]*?"
                           "\\b(\\w+)\\s*\\("),
            QRegularExpression::MultilineOption);
        for (auto it = function.globalMatch(code); it.hasNext();) {
            const auto match = it.next();
            const qsizetype close = Closing(code, match.capturedEnd() - 1);
            if (close < 0)
                continue;
            // \G anchors the match at the end of the parameter list: qualifiers and an initializer
            // list may follow, then the body's "{". A declaration ending in ";" fails here and is
            // not indexed.
            static const QRegularExpression tail(
                QStringLiteral("\\G\\s*(?:const\\s*)?(?:override\\s*)?(?:noexcept\\s*)?(?::[^{;]*)?\\{"));
            const auto opening = tail.match(code, close);
            if (!opening.hasMatch())
                continue;
            const qsizetype brace = opening.capturedEnd() - 1;
            const qsizetype end = Closing(code, brace);
            if (end > 0)
                definitions[match.captured(1)].append({code.mid(brace, end - brace)});
        }
        // Matches QString constants at the first column, optionally static or const and qualified,
        // as well as indented static inline const members. The text up to the first ";" is stored
        // as the body.
        static const QRegularExpression constant(
            QStringLiteral("^(?:(?:static\\s+)?(?:const\\s+)?|\\s+static\\s+inline\\s+const\\s+)QString\\s+(?"
                           ":\\w+::)*(\\w+)"
                           "\\s*=([^;]*);"),
            QRegularExpression::MultilineOption);
        for (auto it = constant.globalMatch(code); it.hasNext();) {
            const auto match = it.next();
            definitions[match.captured(1)].append({match.captured(2)});
        }
    }

    // Picks the last line before the box that starts at the first column and ends with "{", and
    // returns the code from there up to the box; with no such line it starts at the top of the
    // file. Assignments are looked up in this text.
    static QString EnclosingFunction(const QString& code, qsizetype at) {
        static const QRegularExpression start(QStringLiteral("^[A-Za-z_][^\\n;]*\\{\\s*$"),
                                              QRegularExpression::MultilineOption);
        qsizetype from = 0;
        for (auto it = start.globalMatch(code); it.hasNext();) {
            const auto match = it.next();
            if (match.capturedStart() > at)
                break;
            from = match.capturedStart();
        }
        return code.mid(from, at - from);
    }

    // Splits at commas outside any bracket, counting all three kinds together and skipping
    // literals. An empty list still yields one empty argument, which collects nothing.
    static QStringList Arguments(const QString& list) {
        QStringList arguments;
        int depth = 0;
        qsizetype from = 0;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QChar c = list[i];
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                for (++i; i < list.size() && list[i] != c; ++i) {
                    if (list[i] == QLatin1Char('\\'))
                        ++i;
                }
            } else if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
                --depth;
            } else if (c == QLatin1Char(',') && depth == 0) {
                arguments.append(list.mid(from, i - from).trimmed());
                from = i + 1;
            }
        }
        arguments.append(list.mid(from).trimmed());
        return arguments;
    }

    // The literals an expression is made of, following the program's own variables and functions. What goes
    // into a call of a member or of anything outside the program is no part of the text: such a call gives
    // its result (followed when the function is the program's own), not its arguments (a file dialog's
    // title, a search for a character). The program's free functions join texts from their arguments.
    QStringList Collect(const QString& expression, const QString& context, int depth) {
        Masked masked = Mask(expression);
        static const QRegularExpression call(QStringLiteral("(->|\\.)?\\b([A-Za-z_]\\w*)\\s*\\("));
        // Wrappers keep their arguments. "if" and "return" are here because they are also followed
        // by "(" and would otherwise have their contents blanked.
        static const QSet<QString> wrappers{QStringLiteral("QStringLiteral"),
                                            QStringLiteral("QLatin1String"),
                                            QStringLiteral("QString"),
                                            QStringLiteral("QLatin1Char"),
                                            QStringLiteral("QByteArray"),
                                            QStringLiteral("arg"),
                                            QStringLiteral("if"),
                                            QStringLiteral("return")};
        for (auto it = call.globalMatch(masked.code); it.hasNext();) {
            const auto match = it.next();
            const QString name = match.captured(2);
            const bool member = !match.captured(1).isEmpty();
            // Calls of the program's own free functions keep their arguments too. Any other call
            // has its argument text blanked with spaces of the same length, so its literals are
            // not collected and positions hold.
            if (wrappers.contains(name) || (!member && definitions.contains(name)))
                continue;
            const qsizetype open = match.capturedEnd() - 1;
            const qsizetype close = Closing(masked.code, open);
            // Only a non-empty list is blanked: in "f()", close is open + 2.
            if (close > open + 2)
                masked.code.replace(open + 1, close - open - 2, QString(close - open - 2, QLatin1Char(' ')));
        }
        QStringList texts = Literals(masked);
        // Recursion starts at 0 and follows three levels. This also ends loops between definitions
        // that name each other.
        if (depth >= 3)
            return texts;

        // A name after "." or "->" is a member of something else: its owner is followed, or the member
        // function when it is the program's own. A name before "::" only qualifies the next.
        static const QRegularExpression name(QStringLiteral("(->|\\.)?\\b([A-Za-z_]\\w*)\\b\\s*(::|\\()?"));
        QSet<QString> followed;
        for (auto it = name.globalMatch(masked.code); it.hasNext();) {
            const auto match = it.next();
            const QString identifier = match.captured(2);
            const bool member = !match.captured(1).isEmpty();
            const bool called = match.captured(3) == QLatin1String("(");
            // Names before "::" and member fields are skipped, and each identifier is followed
            // only once per call.
            if (match.captured(3) == QLatin1String("::") || (member && !called) ||
                followed.contains(identifier))
                continue;
            followed.insert(identifier);
            if (!called && !member) {
                // A plain variable is followed through every "x = ..." or "x += ..." in the
                // context, including declarations with an initializer. The (?!=) leaves out
                // comparisons such as "x == y".
                static const QString assignment = QStringLiteral("\\b%1\\s*(?:=|\\+=)(?!=)([^;]*);");
                const QRegularExpression assigned(assignment.arg(identifier));
                for (auto a = assigned.globalMatch(context); a.hasNext();)
                    texts += Collect(a.next().captured(1), context, depth + 1);
            }
            // Each indexed body of the name is followed with that body as its own context, so the
            // variables inside it resolve there.
            for (const Definition& definition : definitions.value(identifier))
                texts += Collect(definition.body, definition.body, depth + 1);
        }
        return texts;
    }

    // Pairs of relative path and comment-free text, in the order of the sources.
    QList<QPair<QString, QString>> codes;
    QHash<QString, QList<Definition>> definitions;
    // Filled by Scan; Add checks it for duplicates before appending.
    BoxTexts result;
};

} // namespace

BoxTexts ScanBoxTexts(const QList<SourceFile>& sources) {
    return Scanner(sources).Scan();
}

// Folders are read in the given order, each one's .cpp and .h files recursively and sorted. Paths
// are made relative to root, as the locations show them; a file that cannot be opened is left out
// without notice.
QList<SourceFile> ReadSources(const QString& root, const QStringList& folders) {
    QList<SourceFile> sources;
    const QDir base(root);
    for (const QString& folder : folders) {
        QStringList paths;
        for (QDirIterator it(base.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                             QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();)
            paths.append(it.next());
        paths.sort();
        for (const QString& path : paths) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                sources.append({base.relativeFilePath(path), QString::fromUtf8(file.readAll())});
        }
    }
    return sources;
}
