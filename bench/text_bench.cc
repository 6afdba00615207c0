// Throughput of the text routines on record-like Shift-JIS text, beside memcpy of the
// same buffer. Run with bench/run.sh (an optimised build).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "text/fold_tables.h"
#include "text/text.h"
#include "text/narrow.h"

namespace {

// Records as the databases hold them: fields on CR LF lines, then a body of prose.
const char* const kRecords[] = {
    "ティファニーで朝食を\r\n1961\r\nブレイク・エドワーズ\r\nオードリー・ヘプバーン、"
    "ジョージ・ペパード\r\n恋愛\r\n114分\r\nニューヨークを舞台に、自由気ままに暮らす"
    "ホリーと作家志望の青年ポールの恋を描く。ヘンリー・マンシーニの「ムーン・リバー」"
    "が印象的。原作はトルーマン・カポーティ。\r\n",
    "ヴァイオリン協奏曲ニ長調\r\n1990/12/01\r\nクラシック\r\nＣＤ　２枚組\r\n"
    "東京交響楽団の定期演奏会を収録した録音。第１楽章のカデンツァは独奏者自身による"
    "もので、澤田氏の解説が付く。ＡＢＣレコード、税込３，０００円。\r\n",
    "吾輩は猫である\r\n1905\r\n夏目漱石\r\n小説\r\n岩波書店\r\n"
    "中学校の英語教師である珍野苦沙弥の家に飼われている猫の目から、人間の生活を"
    "風刺的に描いた長編小説。明治三十八年に雑誌「ホトトギス」に発表された。\r\n",
    "京都・嵐山\r\n京都府\r\n渡月橋、天龍寺、竹林の小径\r\n"
    "桂川にかかる渡月橋を中心に、四季折々の景色が楽しめる観光地。春は桜、秋は紅葉が"
    "見事で、トロッコ列車や保津川下りも人気がある。ＪＲ嵯峨嵐山駅から徒歩５分。\r\n",
};

// Record text of about `size` bytes.
std::string make_record_text(std::size_t size) {
  std::string utf8;
  for (const char* r : kRecords) utf8 += r;
  std::string one;
  if (!veldor::utf8_to_sjis(utf8, one)) one = "conversion failed";
  std::string text;
  while (text.size() < size) text += one;
  return text;
}

// Small: one read window's worth, held in the first-level cache, where memcpy is at its
// fastest. Large: several megabytes, as a search streams a whole database.
constexpr std::size_t kSmall = 32 * 1024;
constexpr std::size_t kLarge = 8 * 1024 * 1024;

const std::string& record_text(std::size_t size) {
  static const std::string small = make_record_text(kSmall);
  static const std::string large = make_record_text(kLarge);
  return size == kSmall ? small : large;
}

// One record's worth of text, as the sequential search folds a field or the keyword
// search a whole record.
template <void (*Fold)(char*, const char*)>
void bm_fold(benchmark::State& state) {
  const std::string& text = record_text(static_cast<std::size_t>(state.range(0)));
  std::vector<char> dest(text.size() + 1);
  for (auto _ : state) {
    Fold(dest.data(), text.c_str());
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void fold_literal(char* dest, const char* src) {
  veldor::fold_reference(veldor::kMatchFoldTable, dest, src);
}

// The keyword search folds each record in its read buffer.
void bm_fold_in_place(benchmark::State& state) {
  const std::string& text = record_text(static_cast<std::size_t>(state.range(0)));
  std::vector<char> buffer(text.size() + 1);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
    state.ResumeTiming();
    veldor::fold_for_match(buffer.data(), buffer.data());
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void bm_memcpy(benchmark::State& state) {
  const std::string& text = record_text(static_cast<std::size_t>(state.range(0)));
  std::vector<char> dest(text.size() + 1);
  for (auto _ : state) {
    std::memcpy(dest.data(), text.c_str(), text.size() + 1);
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void bm_match_pattern(benchmark::State& state) {
  std::string text(record_text(kSmall).size() + 1, 0);
  veldor::fold_for_match(text.data(), record_text(kSmall).c_str());
  // Two terms, the first of which the text does not hold: a full scan, then the range test.
  std::string terms;
  if (!veldor::utf8_to_sjis("ﾍﾞﾙﾘﾝ,ﾃﾞﾕ-ｸ", terms)) {
    state.SkipWithError("no Shift-JIS form");
    return;
  }
  std::string pattern(terms.size() + 1, 0);
  veldor::fold_for_match(pattern.data(), terms.c_str());
  const std::size_t length = std::strlen(text.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(veldor::match_pattern(text.c_str(), pattern.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}

void bm_copy_record_line(benchmark::State& state) {
  const std::string& text = record_text(static_cast<std::size_t>(state.range(0)));
  char dest[1001];
  for (auto _ : state) {
    for (uint16_t n = 0; n < 7; ++n) {
      veldor::copy_record_line(dest, text.data(), text.data() + text.size(), n);
      benchmark::DoNotOptimize(dest);
    }
  }
}

BENCHMARK(bm_memcpy)->Arg(kSmall)->Arg(kLarge);
BENCHMARK(bm_fold<veldor::fold_for_match>)->Name("fold_for_match")->Arg(kSmall)->Arg(kLarge);
BENCHMARK(bm_fold_in_place)->Name("fold_for_match_in_place")->Arg(kSmall);
BENCHMARK(bm_fold<veldor::narrow_for_display>)->Name("narrow_for_display")->Arg(kSmall);
BENCHMARK(bm_fold<veldor::strip_blanks>)->Name("strip_blanks")->Arg(kSmall)->Arg(kLarge);
BENCHMARK(bm_fold<fold_literal>)->Name("fold_literal_scan")->Arg(kSmall);
BENCHMARK(bm_match_pattern)->Name("match_pattern_miss");
BENCHMARK(bm_copy_record_line)->Name("copy_record_line_7_lines")->Arg(kSmall);

}  // namespace

BENCHMARK_MAIN();
