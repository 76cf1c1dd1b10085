// Texts kept past their block: held in memory or set aside in a temporary
// file, each compares, matches and reads back as the same std::string would.
#include "reference_host/report/kept_text.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reference_host/report/long_texts.h"
#include "tests/support/temporary_folder.h"

namespace pe_kv_host {
namespace {

// Set aside above 8 bytes; the texts of a few pieces of comparison long
// are read back a piece at a time.
constexpr std::size_t LIMIT = 8;
const std::string LONG(150 * 1024, 'i');

int sign(int order)
{
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// Each text both held and set aside.
struct FORMS
{
    std::vector<KEPT_TEXT> m_forms;

    FORMS(LONG_TEXTS& texts, const std::string& text) : m_forms{KEPT_TEXT(text), texts.keep(text)}
    {}
};

TEST(KeptText, ComparesMatchesAndReadsBackAsTheTextItself)
{
    const auto texts = std::make_shared<LONG_TEXTS>(LIMIT);
    const std::vector<std::string> cases{
        "",
        "top",
        "top/a/b/c",
        "top/a/b/d",
        "top/a/b/c/",
        std::string("top/a/\0b/c", 10),
        "top/\xff\xfe/b/c",
        LONG,
        LONG + "a",
        LONG + "b",
        "a" + LONG,
        LONG.substr(0, 64 * 1024),
        LONG.substr(0, 64 * 1024) + "j",
        LONG.substr(0, 128 * 1024 - 1) + "h" + LONG.substr(128 * 1024),
    };
    std::vector<FORMS> kept;
    for (const std::string& text : cases) {
        kept.emplace_back(*texts, text);
        EXPECT_EQ(kept.back().m_forms[1].held(), text.size() <= LIMIT) << text.size();
    }
    for (std::size_t left = 0; left < cases.size(); ++left) {
        for (std::size_t right = 0; right < cases.size(); ++right) {
            const int expected = sign(cases[left].compare(cases[right]));
            for (const KEPT_TEXT& mine : kept[left].m_forms) {
                for (const KEPT_TEXT& theirs : kept[right].m_forms) {
                    SCOPED_TRACE(testing::Message()
                                 << "case " << left << " (held " << mine.held() << ") against case "
                                 << right << " (held " << theirs.held() << ")");
                    EXPECT_EQ(sign(mine.compare(theirs)), expected);
                    EXPECT_EQ(mine < theirs, expected < 0);
                    EXPECT_EQ(mine.equals(cases[right]),
                              left == right || cases[left] == cases[right]);
                }
            }
        }
    }
    for (std::size_t at = 0; at < cases.size(); ++at) {
        for (const KEPT_TEXT& form : kept[at].m_forms) {
            EXPECT_EQ(form.size(), cases[at].size());
            EXPECT_EQ(form.empty(), cases[at].empty());
            EXPECT_TRUE(form.text() == cases[at]) << "case " << at << " held " << form.held();
        }
    }
}

TEST(KeptText, OutlivesItsStoreAndIsSharedByItsCopies)
{
    std::optional<KEPT_TEXT> kept;
    {
        const auto texts = std::make_shared<LONG_TEXTS>(LIMIT);
        kept = texts->keep(LONG + "end");
        texts->keep("top/other/text");
    }
    const KEPT_TEXT copy = *kept;
    kept.reset();
    ASSERT_FALSE(copy.held());
    EXPECT_EQ(copy.text(), LONG + "end");
}

// A folder where no file can be made: the run goes on with the text in
// memory, as it did before the texts were set aside.
TEST(KeptText, IsHeldWhereNoTemporaryFileCanBeMade)
{
    const pe_kv_test::TEMPORARY_FOLDER folder("pe_kv_kept_text_test");
    const char* const before = std::getenv("TMPDIR");
    const std::string restore = before != nullptr ? before : "";
    ASSERT_EQ(setenv("TMPDIR", (folder.path() / "missing").c_str(), 1), 0);
    const auto texts = std::make_shared<LONG_TEXTS>(LIMIT);
    const KEPT_TEXT kept = texts->keep(LONG);
    const KEPT_TEXT later = texts->keep(LONG + "x");
    if (before != nullptr) {
        setenv("TMPDIR", restore.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_TRUE(kept.held());
    EXPECT_TRUE(later.held());
    EXPECT_EQ(kept.text(), LONG);
    EXPECT_EQ(later.compare(kept), 1);
}

} // namespace
} // namespace pe_kv_host
