/*
 * Checks the toolkit's XML reader on text and on raw bytes: what it accepts, how it decodes, what
 * it refuses, and what large input costs in time and memory. A case loads a document into a
 * CMarkup and walks it from GetRoot through GetChild and GetSibling, reading names, attributes and
 * values. Looking for something absent gives an invalid node or an empty string, which the cases
 * check without special handling. Tables of inputs carry labels, so a failure names its row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/uikit/UICore.h"
#include "tests/support/kit/fixtures.h"

using namespace DuiLib;

namespace {

TEST(CMarkupTest, DeclarationCommentsEntitiesAndAttributeOrder) {
  // The declaration, the DOCTYPE and the outer comments must be skipped to reach the root. The '>'
  // that closes the inner ENTITY and the tags inside the comment must not end a skip early.
  const wchar_t* xml =
      L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      L"<!DOCTYPE skin [ <!ENTITY x \"y\"> ]>\n"
      L"<!-- leading comment with <tags> inside -->\n"
      L"<Window size=\"400,300\" caption='0,0,0,32'>\n"
      L"  <!-- a comment between children -->\n"
      L"  <Label zeta=\"1\" alpha=\"2\" mid=\"3\" text=\"a &amp; b &lt;c&gt; &quot;q&quot; "
      L"&apos;s&apos;\"/>\n"
      L"  <Label name=\"cn\" text=\"&#20013;&#x6587;&#x1F600;\" raw=\"A & B &unknown; &#xZZ;\"/>\n"
      L"  <Text><![CDATA[<not a tag> & stays]]></Text>\n"
      L"  <Empty></Empty>\n"
      L"</Window>\n"
      L"<!-- trailing comment -->\n";
  CMarkup markup(xml);
  ASSERT_TRUE(markup.IsValid());
  CMarkupNode root = markup.GetRoot();
  EXPECT_STREQ(L"Window", root.GetName());
  EXPECT_STREQ(L"400,300", root.GetAttributeValue(L"size"));
  EXPECT_STREQ(L"0,0,0,32", root.GetAttributeValue(L"caption"));
  // The root has no document node above it, so its parent is an invalid node.
  EXPECT_FALSE(root.GetParent().IsValid());

  CMarkupNode label = root.GetChild();
  ASSERT_TRUE(label.IsValid());
  ASSERT_EQ(4, label.GetAttributeCount());
  const wchar_t* order[] = {L"zeta", L"alpha", L"mid", L"text"};  // document order, not sorted
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(order[i], label.GetAttributeName(i)) << i;
  EXPECT_STREQ(L"a & b <c> \"q\" 's'", label.GetAttributeValue(3));
  // Four attributes have indexes 0 to 3; one past the end gives an empty string, not null.
  EXPECT_STREQ(L"", label.GetAttributeName(4));
  EXPECT_STREQ(L"", label.GetAttributeValue(L"missing"));
  EXPECT_FALSE(label.HasAttribute(L"Text"));  // names compare with case
  EXPECT_TRUE(label.GetParent().IsValid());
  EXPECT_STREQ(L"Window", label.GetParent().GetName());

  CMarkupNode cn = label.GetSibling();
  // Decimal 20013 is 0x4E2D. 0x1F600 does not fit in one 16-bit wchar_t and must become a
  // surrogate pair.
  EXPECT_STREQ(L"\u4E2D\u6587\U0001F600", cn.GetAttributeValue(L"text"));
  EXPECT_STREQ(L"A & B &unknown; &#xZZ;", cn.GetAttributeValue(L"raw"));  // kept as text

  CMarkupNode text = root.GetChild(L"Text");
  ASSERT_TRUE(text.IsValid());
  EXPECT_STREQ(L"<not a tag> & stays", text.GetValue());
  CMarkupNode empty = text.GetSibling();
  EXPECT_STREQ(L"Empty", empty.GetName());
  EXPECT_FALSE(empty.HasChildren());
  // Label and Text stand before this element, so HasSiblings speaks of following siblings only.
  EXPECT_FALSE(empty.HasSiblings());
  EXPECT_FALSE(empty.GetSibling().IsValid());
  EXPECT_FALSE(root.GetChild(L"label").IsValid());

  // Room for three characters and the terminator. The text attribute is longer, so the call
  // returns false and leaves the first three; the value "1" fits and returns true.
  wchar_t buf[4];
  EXPECT_FALSE(label.GetAttributeValue(L"text", buf, 4));  // cut short, still terminated
  EXPECT_STREQ(L"a &", buf);
  EXPECT_TRUE(label.GetAttributeValue(0, buf, 4));
  EXPECT_STREQ(L"1", buf);
}

TEST(CMarkupTest, WhitespaceModes) {
  const wchar_t* xml = L"<a v=\"  two   words \n next \">  some\n\t text  <b/>  more  </a>";
  CMarkup kept;
  ASSERT_TRUE(kept.Load(xml));
  EXPECT_STREQ(L"  two   words \n next ", kept.GetRoot().GetAttributeValue(L"v"));
  // The value joins the text on both sides of the child element: two blanks before it and two
  // after it make four.
  EXPECT_STREQ(L"  some\n\t text    more  ", kept.GetRoot().GetValue());

  CMarkup collapsed;
  // Runs of blanks, tabs and line breaks become one space and the ends are trimmed. This also
  // holds across the child element, where the four blanks shrink to one.
  collapsed.SetPreserveWhitespace(false);
  ASSERT_TRUE(collapsed.Load(xml));
  EXPECT_STREQ(L"two words next", collapsed.GetRoot().GetAttributeValue(L"v"));
  EXPECT_STREQ(L"some text more", collapsed.GetRoot().GetValue());
}

TEST(CMarkupTest, MalformedInputIsRejected) {
  struct Row {
    const char* label;
    const wchar_t* xml;
  };
  // Each row breaks one rule of well-formed XML. Some are narrow: the glued attributes lack just
  // the blank between them, and the broken empty element has a character between '/' and '>'.
  const Row rows[] = {
      {"empty", L""},
      {"only a comment", L"<!-- nothing -->"},
      {"unclosed root", L"<a><b/>"},
      {"mismatched end tag", L"<a></b>"},
      {"crossed tags", L"<a><b></a></b>"},
      {"unquoted attribute", L"<a x=1/>"},
      {"unterminated attribute", L"<a x='1/>"},
      {"attribute without value", L"<a x/>"},
      {"glued attributes", L"<a x='1'y='2'/>"},
      {"two roots", L"<a/><b/>"},
      {"text before the root", L"hello<a/>"},
      {"text after the root", L"<a/>tail"},
      {"unterminated comment", L"<a><!-- open</a>"},
      {"unterminated declaration", L"<?xml version='1.0'"},
      {"empty tag name", L"<>"},
      {"end tag only", L"</a>"},
      {"broken empty element", L"<a /x>"},
      {"unterminated CDATA", L"<a><![CDATA[x</a>"},
  };
  for (const Row& r : rows) {
    CMarkup m;
    EXPECT_FALSE(m.Load(r.xml)) << r.label;
    EXPECT_FALSE(m.IsValid()) << r.label;
    // Even after a failed load GetRoot may be called, and it returns an invalid node.
    EXPECT_FALSE(m.GetRoot().IsValid()) << r.label;
    // The buffer starts empty, so a first character other than zero proves that the call wrote a
    // message.
    wchar_t message[128] = L"";
    m.GetLastErrorMessage(message, 128);
    EXPECT_NE(0, message[0]) << r.label;
  }
}

TEST(CMarkupTest, FailedReloadClearsThePreviousDocument) {
  CMarkup m(L"<a/>");
  ASSERT_TRUE(m.IsValid());
  EXPECT_FALSE(m.Load(L"<a>\n<b>\n</a>"));
  EXPECT_FALSE(m.IsValid());
  wchar_t where[32];
  m.GetLastErrorLocation(where, 32);
  EXPECT_STREQ(L"line 3", where);
}

TEST(CMarkupTest, DeepNestingDoesNotExhaustTheStack) {
  std::wstring xml;
  // Code that called itself once per level would need 100000 stack frames, both while loading and
  // when the document is destroyed at the end of the test.
  const int depth = 100000;
  for (int i = 0; i < depth; ++i) xml += L"<n>";
  for (int i = 0; i < depth; ++i) xml += L"</n>";
  CMarkup m;
  ASSERT_TRUE(m.Load(xml.c_str()));
  CMarkupNode node = m.GetRoot();
  int levels = 0;
  while (node.HasChildren()) {
    node = node.GetChild();
    ++levels;
  }
  // The root itself is not counted as a step down, hence one less than the depth.
  EXPECT_EQ(depth - 1, levels);
}

// References are read up to their longest form only; an update description made of '&' without
// ';' once made every '&' search the rest of the document.
TEST(CMarkupTest, ReferencesAreBoundedByTheirLongestForm) {
  struct Row {
    const char* label;
    const wchar_t* value;
    const wchar_t* expected;
  };
  // The longest reference still read has 13 characters, the decimal form with ten digits. The
  // second row has 14 and therefore stays as text.
  const Row rows[] = {
      {"longest form still read", L"&#x0000041;&#0000000066;", L"AB"},
      {"one character too long", L"&#x0000000041;", L"&#x0000000041;"},
      {"';' only after the value", L"a &amp b", L"a &amp b"},
      {"';' far away", L"&amp                  ;", L"&amp                  ;"},
      {"'&' at the very end", L"x&", L"x&"},
  };
  for (const Row& r : rows) {
    CMarkup m;
    // The same text goes into an attribute and into the element body, since references are decoded
    // in both. A final '&' thus stands right before a quote in one place and before '<' in the
    // other.
    const std::wstring xml = std::wstring(L"<a v=\"") + r.value + L"\">" + r.value + L"</a>";
    ASSERT_TRUE(m.Load(xml.c_str())) << r.label;
    EXPECT_STREQ(r.expected, m.GetRoot().GetAttributeValue(L"v")) << r.label;
    EXPECT_STREQ(r.expected, m.GetRoot().GetValue()) << r.label;
  }

  // About 1 MB of '&' without ';' in a value and in text, read as an update description is.
  const size_t half = 512 * 1024;
  const std::string doc = "<UpdateDesc><File FullPathName=\"" + std::string(half, '&') + "\">" +
                          std::string(half, '&') + "</File></UpdateDesc>";
  CMarkup m;
  const ULONGLONG start = GetTickCount64();
  ASSERT_TRUE(
      m.LoadFromMem(reinterpret_cast<const BYTE*>(doc.data()), static_cast<DWORD>(doc.size())));
  const ULONGLONG elapsed = GetTickCount64() - start;
  // If each of the million '&' scanned what is left of the text, half a million characters on
  // average, that would be about 5 x 10^11 steps.
  EXPECT_LT(elapsed, 5000u);  // minutes when every '&' searched the rest of the document
  CMarkupNode file = m.GetRoot().GetChild();
  EXPECT_EQ(std::wstring(half, L'&'), file.GetAttributeValue(L"FullPathName"));
  EXPECT_EQ(std::wstring(half, L'&'), file.GetValue());
}

TEST(CMarkupTest, LoadFromMemoryEncodings) {
  struct Row {
    const char* label;
    std::string bytes;
    int encoding;
  };
  const std::string utf8 = "<a t=\"\xE4\xB8\xAD\xE6\x96\x87\"/>";  // 中文
  std::string utf16le = "\xFF\xFE";
  std::string utf16be = "\xFE\xFF";
  // The character 0x4E2D is written as 2D 4E in little-endian order and as 4E 2D in big-endian
  // order.
  for (wchar_t c : std::wstring(L"<a t=\"\u4E2D\u6587\"/>")) {
    utf16le += static_cast<char>(c & 0xFF);
    utf16le += static_cast<char>(c >> 8);
    utf16be += static_cast<char>(c >> 8);
    utf16be += static_cast<char>(c & 0xFF);
  }
  // The rows with a mark pass an encoding that does not match the bytes, so they show that the
  // mark overrides the argument. The rows without a mark depend on the argument alone.
  const Row rows[] = {
      {"UTF-8 without mark", utf8, XMLFILE_ENCODING_UTF8},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8, XMLFILE_ENCODING_ASNI},
      {"UTF-16LE with mark", utf16le, XMLFILE_ENCODING_UTF8},
      {"UTF-16BE with mark", utf16be, XMLFILE_ENCODING_UTF8},
      {"UTF-16LE without mark", utf16le.substr(2), XMLFILE_ENCODING_UNICODE},
  };
  for (const Row& r : rows) {
    CMarkup m;
    ASSERT_TRUE(m.LoadFromMem(reinterpret_cast<const BYTE*>(r.bytes.data()),
                              static_cast<DWORD>(r.bytes.size()), r.encoding))
        << r.label;
    EXPECT_STREQ(L"\u4E2D\u6587", m.GetRoot().GetAttributeValue(L"t")) << r.label;
  }
  CMarkup none;
  EXPECT_FALSE(none.LoadFromMem(nullptr, 0));

  // UTF-16 at an odd address reads the same.
  std::string odd = "x" + utf16le.substr(2);
  CMarkup m;
  ASSERT_TRUE(m.LoadFromMem(reinterpret_cast<const BYTE*>(odd.data() + 1),
                            static_cast<DWORD>(odd.size() - 1), XMLFILE_ENCODING_UNICODE));
  EXPECT_STREQ(L"\u4E2D\u6587", m.GetRoot().GetAttributeValue(L"t"));
}

// UTF-16 documents are read where they are: a large document costs the copy of its values
// only, not a second copy of the whole text.
TEST(CMarkupTest, Utf16DocumentsAreNotCopiedWhole) {
  const size_t chars = 4u << 20;  // a value of 8 MiB as UTF-16
  const std::wstring xml = L"<a v=\"" + std::wstring(chars, L'v') + L"\"/>";
  const double valueMib = chars * sizeof(wchar_t) / double(1 << 20);
  struct Row {
    const char* label;
    std::function<bool(CMarkup&)> load;
  } rows[] = {
      {"text", [&](CMarkup& m) { return m.Load(xml.c_str()); }},
      {"UTF-16LE bytes",
       [&](CMarkup& m) {
         return m.LoadFromMem(reinterpret_cast<const BYTE*>(xml.data()),
                              static_cast<DWORD>(xml.size() * sizeof(wchar_t)),
                              XMLFILE_ENCODING_UNICODE);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    CMarkup m;
    bool loaded = false;
    const kit_test::Cost cost = kit_test::Measure([&] { loaded = r.load(m); });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(chars, wcslen(m.GetRoot().GetAttributeValue(L"v")));
    // The limit is 12 MiB for a value of 8 MiB: one copy of the value fits, while a second copy of
    // the text would bring the peak to about 16 MiB.
    EXPECT_LT(cost.peakMib, valueMib * 1.5);
  }
}

}  // namespace
