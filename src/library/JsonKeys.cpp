#include "library/JsonKeys.h"

#include <QSet>
#include <QString>

#include <utility>
#include <vector>

namespace tambrel {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// What the escape `\escape` stands for, but `\u`.
char16_t Escaped(char escape) {
    constexpr std::pair<char, char16_t> kNamed[] = {
        {'b', u'\b'}, {'f', u'\f'}, {'n', u'\n'}, {'r', u'\r'}, {'t', u'\t'}};
    for (const auto& [name, unit] : kNamed)
        if (name == escape) return unit;
    return static_cast<char16_t>(escape); // '"', '\\' and '/' stand for themselves
}

// The string that starts with the quote at `at`, read as JSON reads it; `at` ends on its closing
// quote.
QString ReadString(std::string_view json, std::size_t& at) {
    QString text;
    std::size_t run = ++at; // the start of a run of plain bytes
    auto endRun = [&] { text += QString::fromUtf8(json.data() + run, static_cast<qsizetype>(at - run)); };
    for (; at < json.size() && json[at] != '"'; ++at) {
        if (json[at] != '\\') continue;
        endRun();
        const char escape = json[++at];
        if (escape == 'u') {
            char16_t unit = 0;
            for (int k = 1; k <= 4 && at + k < json.size(); ++k)
                unit = static_cast<char16_t>(unit * 16 + HexValue(json[at + k]));
            text += QChar(unit);
            at += 4;
        } else {
            text += QChar(Escaped(escape));
        }
        run = at + 1;
    }
    endRun();
    return text;
}

} // namespace

std::optional<std::string> KeyGivenTwice(std::string_view json) {
    // One entry per open object or array: the keys of an object so far, and whether a key comes next.
    struct Open {
        bool object;
        bool keyNext;
        QSet<QString> keys;
    };
    std::vector<Open> open;
    for (std::size_t at = 0; at < json.size(); ++at) {
        switch (json[at]) {
        case '{':
            open.push_back({true, true, {}});
            break;
        case '[':
            open.push_back({false, false, {}});
            break;
        case '}':
        case ']':
            if (!open.empty()) open.pop_back();
            break;
        case ',':
            if (!open.empty()) open.back().keyNext = open.back().object;
            break;
        case '"': {
            const QString text = ReadString(json, at);
            if (open.empty() || !open.back().keyNext) break;
            open.back().keyNext = false;
            if (open.back().keys.contains(text)) return text.toStdString();
            open.back().keys.insert(text);
            break;
        }
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace tambrel
