// Successive collation-aware searches for one pattern in one text: the walk
// over the text's clusters goes on from match to match, and the ICU search
// (with its collator) is set up once and lent from a small cache, so that
// splitting or replacing over a whole text costs one pass, not one pass per
// match.
#pragma once

#include <unicode/usearch.h>

#include "text/clusters/cluster_cursor.h"
#include "text/compare/text_compare.h"

// Where a match lies, in clusters and in units. A match that begins inside
// a cluster is taken to begin at the next cluster; it ends at the first
// boundary at or after the end of the matched units. A match that covers no
// whole cluster is taken to cover as many clusters as the pattern has, so
// that every match moves a walk forward.
struct TextMatch {
  int32_t index;      // first cluster of the match
  int32_t offset;     // its unit offset
  int32_t endIndex;   // first cluster after the match
  int32_t endOffset;  // its unit offset (the text's length at the end)
};

class TextSearcher {
 public:
  // Text and pattern borrowed for the searcher's life (null = empty). The
  // options' locale (retained while the searcher lives) picks the collation
  // and the break rules; primary strength unless case-sensitive. Null
  // options mean {no locale, not case-sensitive}.
  TextSearcher(TextRecord* text, TextRecord* pattern, const TextCompareOptions* options) noexcept;
  ~TextSearcher();
  TextSearcher(const TextSearcher&) = delete;
  TextSearcher& operator=(const TextSearcher&) = delete;

  // The first match at or after cluster `start` (below 0 counts as 0), found
  // in the units from that cluster to the end (so a match across the start
  // is not seen). False when there is none, when the text or the pattern is
  // empty, or when ICU fails. Cheapest when each start is at or after the
  // previous one.
  bool Find(int32_t start, TextMatch* match) noexcept;

 private:
  bool PrepareSearch(int32_t offset) noexcept;

  RuntimeObject* locale_;
  const char* identifier_;
  TextRecord* text_;
  TextRecord* pattern_;
  bool primary_;
  ClusterCursor cursor_;
  UStringSearch* search_ = nullptr;
  int slot_ = -1;       // cache slot of search_, -1 when it is this searcher's own
  int32_t base_ = 0;    // unit offset in the text of the search's first unit
  int32_t resumeOffset_ = -1;  // where a search may go on without new text
  bool failed_ = false;
};
