// Times the byte search and the line-ending conversion against the
// standard library and the string factory's replace-all, and gives the
// cipher's and the generator's throughput. Ratios below 1 are faster than
// the comparison. Best of several runs of each.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "core/strings/string_services.h"
#include "text/line_endings/line_endings.h"
#include "values/data/blowfish_cipher.h"
#include "values/numeric/random_generator.h"

namespace {

void Report(const char* what, double library, double other, const char* otherName) {
  // Times come in as seconds and are printed in milliseconds; the ratio needs no unit. The summary
  // name joins both sides, as in "find 20 bytes at the end of 8 MiB, library / std::search".
  std::printf("%-46s library %9.2f ms   %s %9.2f ms   ratio %5.2f\n", what, library * 1e3, otherName,
              other * 1e3, library / other);
  BenchRecord((std::string(what) + ", library / " + otherName).c_str(), library / other);
}

void Search() {
  std::mt19937 random(5);
  std::string text(8 << 20, 'a');
  // The filler uses only the letters a to p. The pattern has spaces, s, t and y, so it cannot turn
  // up by chance before the place where it is planted.
  for (char& c : text) c = char('a' + random() % 16);
  const std::string pattern = "needle in a haystack";
  // Overwrites 20 bytes starting 21 before the end, which leaves the length alone and one filler
  // letter after the match. Both searches should therefore report offset 8388608 - 21 = 8388587.
  text.replace(text.size() - pattern.size() - 1, pattern.size(), pattern);
  int32_t found = 0;
  const double library = BestSeconds(5, [&] {
    found = HorspoolSearch(reinterpret_cast<const uint8_t*>(pattern.data()), int32_t(pattern.size()),
                           reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  });
  size_t standard = 0;
  const double plain = BestSeconds(5, [&] {
    standard = size_t(std::search(text.begin(), text.end(), pattern.begin(), pattern.end()) - text.begin());
  });
  if (size_t(found) != standard) std::printf("search results differ!\n");
  Report("find 20 bytes at the end of 8 MiB", library, plain, "std::search");
}

void LineEndings() {
  std::string text;
  // The lines take turns ending in CRLF, LF and CR. A lone CR is always followed by a letter, so
  // it never forms a CRLF with the next line.
  for (int i = 0; i < 200000; ++i) text += (i % 3 == 0) ? "a line of text\r\n" : (i % 3 == 1) ? "another\n" : "old\r";
  StringRecord* s = StringMake(text.data(), uint32_t(text.size()), Encoding::UTF8);
  StringRecord* crlf = LineEndingCRLF();
  StringRecord* lf = LineEndingLF();
  StringRecord* cr = LineEndingCR();
  StringRecord* out = nullptr;
  const double library = BestSeconds(5, [&] {
    // The previous run's result is dropped inside the timed work, and the factory side does the
    // same with its own.
    StringRelease(out);
    out = LineEndingsConvert(&s, &crlf);
  });
  // The same result by three passes of the factory's character-form replace.
  StringFactory* f = StringFactoryGet();
  StringRecord* other = nullptr;
  const double factory = BestSeconds(5, [&] {
    // CRLF has to go first: if CR were replaced before it, one CRLF would become two LFs and then
    // two line ends. Once only LF is left, the last pass can widen each one to CRLF.
    StringRecord* a = f->ReplaceAll(s, crlf, lf);
    StringRecord* b = f->ReplaceAll(a, cr, lf);
    StringRelease(other);
    other = f->ReplaceAll(b, lf, crlf);
    StringRelease(a);
    StringRelease(b);
  });
  if (out->length != other->length) std::printf("line-ending results differ!\n");
  Report("line endings of 200,000 lines to CRLF", library, factory, "replace x3");
  for (StringRecord* r : {s, crlf, lf, cr, out, other}) StringRelease(r);
}

void Cipher() {
  BlowfishState state;
  BlowfishStateSetKey(&state, reinterpret_cast<const uint8_t*>("a key of some length"), 20);
  std::vector<uint8_t> data(16 << 20, 0x5A);
  // The buffer is enciphered in place, so each run works on the output of the one before. Its size
  // is a whole number of Blowfish's 8-byte blocks.
  const double seconds = BestSeconds(3, [&] { BlowfishEncryptBytes(&state, data.data(), uint32_t(data.size()), true); });
  // 16 is the buffer's size in units of 1 << 20 bytes, so a best run of 0.1 s prints 160.0.
  std::printf("%-46s %9.1f MB/s\n", "encipher 16 MiB", 16.0 / seconds);
}

void Generator() {
  RandomState g{};
  RandomSeedSet(&g, 0, 1);
  // Gathers every draw and feeds the last printed value, so the compiler cannot drop the loops as
  // having no effect.
  double sink = 0;
  const int n = 10000000;
  const double uniform = BestSeconds(3, [&] {
    for (int i = 0; i < n; ++i) sink += RandomNext(&g);
  });
  const double normal = BestSeconds(3, [&] {
    for (int i = 0; i < n; ++i) sink += RandomNormal(&g);
  });
  std::printf("%-46s %9.1f ns each   normal %6.1f ns each   (%g)\n", "10,000,000 uniform draws", uniform / n * 1e9,
              normal / n * 1e9, sink > 0 ? 1.0 : 0.0);
}

}  // namespace

int main() {
  Search();
  LineEndings();
  Cipher();
  Generator();
  return 0;
}
