// The searches' cores: the field search read from the data files (sequential) or from the
// index files, and the keyword search over whole records. Each reads what its scope
// names and hands its hits and its progress lines to a sink: the screens keep the hits in
// the session's hit list and show the progress, the data tool keeps the hits only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/hit_list.h"
#include "engine/search_state.h"
#include "platform/files.h"
#include "store/data_file.h"
#include "store/database.h"
#include "store/memo.h"
#include "store/record_walker.h"

namespace veldor {

// What a search reads: the files of one database in the data directory, the record
// buffer it reads them through and the memo block it may load.
struct SearchScope {
  Files& files;
  const std::string& data_dir;  // empty or ending in "/"
  uint8_t database_id;
  uint16_t record_count;  // the database's records, as the catalogue counted them
  DataFileState& data;
  MemoState& memo;

  [[nodiscard]] DatabaseFiles database_files() const {
    return {files, data_dir, database_info(database_id).prefix};
  }
};

// Where a search's hits and progress lines go.
class SearchSink {
 public:
  virtual ~SearchSink() = default;
  // A progress line (it ends in a carriage return, so that the next one takes its place).
  virtual void progress(std::string_view line) = 0;
  // A hit, with the sort key of its record (0 for the databases kept in record order).
  virtual void hit(uint8_t file_number, uint8_t slot, uint16_t key) = 0;
  // The search is over: the hits are put in list order.
  virtual void finish() = 0;
  // The hits kept so far, as the progress lines count them.
  [[nodiscard]] virtual uint16_t count() const = 0;
  // Data file `file_number` exists but could not be opened: its records were read as
  // empty records, so none of them is a hit. The screens say nothing of it.
  virtual void unreadable(uint8_t /*file_number*/) {}
};

// Keeps the hits in a hit list, in the order the program lists them: by year for the
// databases sorted by year (equal years in the order found), else in the order found.
// Progress lines are dropped.
class HitListSink : public SearchSink {
 public:
  // REQUIRES: the list cleared (clear_hits).
  HitListSink(HitList& hits, uint8_t database_id)
      : hits_(hits), sorted_(database_info(database_id).sorted_by_year()) {}
  void progress(std::string_view) override {}
  void hit(uint8_t file_number, uint8_t slot, uint16_t key) override;
  void finish() override;
  [[nodiscard]] uint16_t count() const override { return hits_.hit_count; }

 private:
  HitList& hits_;
  bool sorted_;
};

// Which index files a field search may answer from: every one that exists (the program,
// whose database menu has offered to rebuild the stale ones), or only those that hold
// the database's current record count.
enum class IndexUse : uint8_t { kPresent, kCurrent };

// Sets the form's highest slot and folds its criteria for a field search. Returns false,
// preparing nothing, when no slot from 0 to 14 holds a criterion.
[[nodiscard]] bool prepare_field_search(SearchForm& form, uint8_t database_id);

// True when an index file exists for every slot that holds a criterion (the memo slot
// excepted) and for the sort-key field of movies, music and books; with kCurrent, each
// of them must also not be stale.
[[nodiscard]] bool index_search_usable(const SearchScope& scope, const SearchForm& form,
                                       IndexUse use = IndexUse::kPresent);

// The field search of a prepared form over every record of the data files (the
// sequential search). Leaves no data file open.
void sequential_search(SearchScope& scope, const SearchForm& form, SearchSink& sink);

// The field search of a prepared form from the index files; from the data files when an
// index file is missing or damaged after all.
void index_search(SearchScope& scope, const SearchForm& form, SearchSink& sink);

// The field search of a prepared form from the index files when `use` allows them,
// else from the data files.
void search_fields(SearchScope& scope, const SearchForm& form, IndexUse use, SearchSink& sink);

// Prepares the keyword in slot 15 of the form: folded for a loose search, stripped of
// blanks for an exact one.
void prepare_keyword(SearchForm& form, bool loose);

// The keyword search of the prepared keyword over the whole text of every record.
void keyword_search(SearchScope& scope, const SearchForm& form, bool loose, SearchSink& sink);

}  // namespace veldor
