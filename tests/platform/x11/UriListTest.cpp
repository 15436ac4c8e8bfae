// The text/uri-list coding of drops.
#include "tests/platform/x11/X11TestSupport.h"

#include "platform/gui/x11/X11Window.h"

// Kind 0 is a local path with its escapes decoded, kind 1 a line kept exactly as text. Comment
// lines and blank lines give no entry, so an empty list gives none.
TEST(UriList, DecodesFileUrisToPathsAndKeepsTheRestAsText)
{
    struct Case
    {
        const char* list;
        std::vector<x11::UriEntry> expected;
    };
    const Case cases[] = {
        {"file:///tmp/a%20b.wav\r\n", {{0, "/tmp/a b.wav"}}},
        {"file://localhost/x/%C3%A9.wav\nfile:/y/z.aif", {{0, "/x/\xC3\xA9.wav"}, {0, "/y/z.aif"}}},
        {"# comment\r\n\r\n  file:///p%2\r\n", {{0, "/p%2"}}}, // broken escape kept
        {"file:///a%00b\r\n", {{1, "file:///a%00b"}}},         // no NUL in a path
        {"file://otherhost/share/x.wav\r\n", {{1, "file://otherhost/share/x.wav"}}},
        {"http://example.org/s.wav\r\nfile:///ok\r\n",
         {{1, "http://example.org/s.wav"}, {0, "/ok"}}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        auto got = x11::decodeUriList(c.list);
        // Stops here on a length mismatch, because the loop below indexes the expected entries by
        // the decoded count.
        ASSERT_EQ(got.size(), c.expected.size()) << c.list;
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].kind, c.expected[i].kind) << c.list;
            EXPECT_EQ(got[i].text, c.expected[i].text) << c.list;
        }
    }
    // Space, # and % are escaped, the slashes stay, and the line ends in CR LF.
    EXPECT_EQ(x11::encodeUriList("/tmp/Kit #1/100% snare.wav"),
              "file:///tmp/Kit%20%231/100%25%20snare.wav\r\n");
    // The literal % travels as %25 and must be decoded once only to come back unchanged.
    auto round = x11::decodeUriList(x11::encodeUriList("/a b/\xC3\xA9%.wav"));
    ASSERT_EQ(round.size(), 1u);
    EXPECT_EQ(round[0].text, "/a b/\xC3\xA9%.wav");
}
