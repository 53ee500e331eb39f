// Character-set names to encoding ids.
#include "text/encodings/text_encoding_query.h"

#include "core/strings/string_core.h"
#include "text/encodings/text_encoding_names.h"
#include "tests/support/harness.h"

namespace {

// Looks up encoding ids by character-set name, starting from the name that the library's own table
// gives for UTF-8. The lookup ignores letter case and answers Unknown for a name it does not have,
// an empty name or null.
class EncodingQueryTest : public LeakCheckedTest {};

TEST_F(EncodingQueryTest, NamesToIds) {
  const char* utf8Name = TextEncodingCharsetName(Encoding::UTF8);
  ASSERT_NE(utf8Name, nullptr);
  std::string upper(utf8Name);
  // The cast matters because toupper is undefined for negative char values.
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  struct { std::string name; uint32_t id; const char* why; } const rows[] = {
      {utf8Name, Encoding::UTF8, "the table's own spelling"},
      {upper, Encoding::UTF8, "another letter case"},
      {"no-such-charset", Encoding::Unknown, "an unknown name"},
      {"", Encoding::Unknown, "the empty name"},
  };
  for (const auto& row : rows) {
    StringRecord* name = nullptr;
    StringFromCString(&name, row.name.c_str(), Encoding::ASCII);
    // The query consumes the record, so the loop must not release it.
    EXPECT_EQ(TextEncodingNameQuery(name), row.id) << row.why;  // takes the name
  }
  EXPECT_EQ(TextEncodingNameQuery(nullptr), Encoding::Unknown);
}

}  // namespace
