/*
 * Checks that case_insensitive_pattern turns an extension into a glob with one bracketed
 * lower/upper pair per letter, keeps digits and dots as they are and backslash-escapes glob
 * specials such as the star, then checks the pattern against one name it must accept and one it
 * must refuse.
 */
#include "desktop/dialogs.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

using vone::desktop::case_insensitive_pattern;

// GTK matches file-filter patterns with the usual glob rules (brackets, backslash escapes), as fnmatch.
TEST(DialogFilters, ExtensionsMatchInAnyLetterCase)
{
    struct Case {
        char const* extension;
        char const* pattern;
        char const* matches;
        char const* refuses;
    };
    constexpr Case cases[] = {
        { "pdf", "*.[pP][dD][fF]", "Rapport.PDF", "rapport.pdf.txt" },
        { "MP4", "*.[mM][pP]4", "film.mp4", "film.mp3" },
        { "tar.gz", "*.[tT][aA][rR].[gG][zZ]", "a.TAR.gz", "a.tgz" },
        { "a*b", "*.[aA]\\*[bB]", "x.A*b", "x.aXb" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.extension);
        auto const pattern = case_insensitive_pattern(c.extension);
        EXPECT_EQ(pattern, c.pattern);
        // Flags 0 leaves out FNM_CASEFOLD, so any case blindness must come from the brackets in
        // the pattern itself.
        EXPECT_EQ(fnmatch(pattern.c_str(), c.matches, 0), 0);
        EXPECT_NE(fnmatch(pattern.c_str(), c.refuses, 0), 0);
    }
}
