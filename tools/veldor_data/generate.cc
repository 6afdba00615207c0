// generate: deterministic synthetic databases, 1 to 3 KB a record, for benchmarks and
// trials. Every data file is seeded from (seed, database, file number) alone, so a file's
// contents do not depend on how many others are generated.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "store/catalogue.h"
#include "store/data_file.h"
#include "store/record_format.h"
#include "veldor_data/tool.h"
#include "veldor_data/transaction.h"

namespace veldor::data_tool {
namespace {

// Word lists in UTF-8; converted to Shift-JIS once at start.
const char* const kGenres[] = {"人間",     "家族",   "恋愛",     "青春", "子供",   "笑い",
                               "社会",     "宗教",   "歴史",     "西部", "時代",   "アクション",
                               "パニック", "警察",   "戦争",     "音楽", "推理",   "スポーツ",
                               "ＳＦ",     "ホラー", "ファンタ", "動物", "暗黒",   "ポルノ",
                               "他ドラマ", "記録",   "アニメ",   "芸術", "マリン", "ＴＶ"};
const char* const kMusicGenres[] = {
    "ﾛｯｸ", "ｼﾞｬｽﾞ",    "ﾌｭｰｼﾞｮﾝ", "ｸﾗｯｼｯｸ",   "ﾎﾟｯﾌﾟｽ",  "ﾌﾞﾗｯｸ", "ｻﾝﾄﾗ",   "ｲｰｼﾞｰ", "歌謡曲",
    "NAM", "ﾌﾞﾙｰｸﾞﾗｽ", "ﾌﾞﾙｰｽ",   "ﾌｫｰｸ",     "ﾚｹﾞｴ",    "ﾗﾃﾝ",   "ﾎﾞｻﾉﾊﾞ", "ｶﾝﾄﾘｰ", "ｻﾝﾊﾞ",
    "ｽｶ",  "演歌",     "民族",    "ﾆｭｰｳｴｲﾌﾞ", "ﾌｫﾙｸﾛｰﾚ", "ﾗｯﾌﾟ",  "その他", "洋",    "邦"};
const char* const kBookGenres[] = {
    "小説", "ＮＦ", "実用", "論文",  "随筆", "ＦＳ",  "雑誌", "漫画",    "別冊",    "文学", "詩集",
    "恋愛", "青春", "笑い", "ｱｸｼｮﾝ", "戦争", "ｽﾎﾟｰﾂ", "ＳＦ", "童話",    "ﾌｧﾝﾀｼﾞｰ", "生物", "推理",
    "知的", "思想", "社会", "歴史",  "科学", "医学",  "工学", "ｺﾝﾋﾟｭｰﾀ", "芸術",    "家庭", "娯楽",
    "語学", "雑学", "産業", "古典",  "辞典", "民族",  "ﾏﾘﾝ",  "CDROM"};
const char* const kPrefectures[] = {
    "北海道", "青森", "岩手", "宮城",   "秋田", "山形",   "福島", "茨城",  "栃木", "群馬",
    "埼玉",   "千葉", "東京", "神奈川", "新潟", "富山",   "石川", "福井",  "山梨", "長野",
    "岐阜",   "静岡", "愛知", "三重",   "滋賀", "京都",   "大阪", "兵庫",  "奈良", "和歌山",
    "鳥取",   "島根", "岡山", "広島",   "山口", "徳島",   "香川", "愛媛",  "高知", "福岡",
    "佐賀",   "長崎", "熊本", "大分",   "宮崎", "鹿児島", "沖縄", "その他"};
const char* const kPlaceKinds[] = {"飲", "食", "学", "芸", "遊", "運", "泊", "店", "ﾏﾘﾝ"};
const char* const kDishKinds[] = {"殻",   "麺",   "肉", "魚",   "卵",   "乳",   "豆",
                                  "葉",   "根",   "実", "茎",   "芋",   "果",   "海",
                                  "他",   "和",   "洋", "中華", "主菜", "副菜", "汁物",
                                  "主食", "菓子", "春", "夏",   "秋",   "冬",   "行事"};
const char* const kTriviaKinds[] = {
    "社会", "ビジネス", "文化",     "科学",     "コンピュータ", "医学",         "生物", "生活",
    "食品", "娯楽",     "スポーツ", "トレンド", "人名",         "システム手帳", "映画", "マリン"};

const char* const kTitleHeads[] = {
    "遥かなる", "真夜中の", "さらば",     "愛と",    "黄昏の",   "ヴァンパイア",
    "ＮＥＷ",   "風の",     "「約束」の", "ﾐｯﾄﾞﾅｲﾄ", "最後の",   "ヴィーナスの",
    "東京",     "銀河",     "嵐の",       "ザ・",    "ぼくらの", "（続）"};
const char* const kTitleTails[] = {
    "旅路",    "大地", "ララバイ",   "ブルース", "伝説",     "ヴァイオリン",
    "ｴｸｽﾌﾟﾚｽ", "物語", "ＰＡＲＴ２", "挽歌",     "ウォーズ", "ファミリー",
    "の休日",  "海峡", "ラプソディ", "ｾﾚﾅｰﾃﾞ",   "１９８４", "夜明け"};
const char* const kEnglishTitles[] = {"",
                                      "THE LAST JOURNEY",
                                      "Midnight Express",
                                      "FAREWELL MY LOVE",
                                      "Wind and Sand",
                                      "Blue Harbor",
                                      "Star Rider",
                                      ""};
const char* const kFamilyNames[] = {"佐藤", "鈴木", "高橋", "田中", "渡辺", "伊藤", "山本", "中村",
                                    "小林", "加藤", "吉田", "山田", "澤田", "斎藤", "松本", "井上"};
const char* const kGivenNames[] = {"一郎", "健",   "裕子", "明美", "誠", "和子",   "浩二", "直美",
                                   "修",   "由美", "隆",   "恵子", "聡", "真理子", "大輔", "幸子"};
const char* const kForeignNames[] = {
    "ジョン・スミス",           "ヴァネッサ・ロウ",    "ﾏｲｹﾙ･ｹｲﾝ",   "ティファニー・グレイ",
    "ロバート・ジョンスン",     "ヴィクター・ヘイル",  "ｼﾞｬﾝ･ﾋﾟｴｰﾙ", "メアリー・ウィルソン",
    "ヴォルフガング・ミュラー", "Ｔｏｍ　Ｃｒｕｉｓｅ"};
const char* const kCountries[] = {"日本", "アメリカ", "イギリス", "フランス", "イタリア",
                                  "香港", "西ドイツ", "ソ連",     "スペイン", "日本／アメリカ"};
const char* const kCompanies[] = {"東宝",           "松竹",     "東映",   "日活",
                                  "大映",           "ワーナー", "ＵＩＰ", "20世紀フォックス",
                                  "コロンビア映画", "ヘラルド"};
const char* const kMedia[] = {"VTR", "LD", "VHD", "VTR/LD", "ＴＶ放映", "劇場"};
const char* const kPublishers[] = {"新潮社",   "講談社", "角川書店", "文藝春秋",  "岩波書店",
                                   "早川書房", "集英社", "ｱｽｷｰ",     "中央公論社"};
const char* const kPlaceNames[] = {"の湯",     "城址公園", "水族館",   "美術館", "そば処", "ｶﾌｪ",
                                   "温泉旅館", "博物館",   "海浜公園", "ホテル", "記念館", "市場"};
const char* const kDishes[] = {"肉じゃが",       "鯖の味噌煮", "茶碗蒸し",     "ビーフシチュー",
                               "麻婆豆腐",       "ﾎﾟﾃﾄｻﾗﾀﾞ",   "炊き込みご飯", "けんちん汁",
                               "ヴィシソワーズ", "おはぎ",     "焼きそば",     "春巻き",
                               "ｸﾞﾗﾀﾝ",          "筑前煮"};
const char* const kTriviaTitles[] = {
    "鉛筆の長さ",     "信号の色",   "パンの耳", "ネクタイの起源", "コンピュータの虫",
    "サーフィンと波", "映画の字幕", "ﾊﾞｰｺｰﾄﾞ",  "手帳の歴史",     "カレーの日"};
const char* const kSentences[] = {
    "公開当時は大きな話題となり、各地の劇場に長い行列ができた。",
    "主人公の少年が旅の途中で出会う人々との交流を描く。",
    "ラストシーンの夕日は、今見ても胸に迫るものがある。",
    "音楽はｼﾝｾｻｲｻﾞｰを多用した当時としては斬新なもの。",
    "ＶＴＲで何度も見返したくなる名場面が多い。",
    "原作は１９６０年代に書かれた同名の小説である。",
    "撮影は北海道と沖縄で、およそ半年をかけて行われた。",
    "ヴァイオリンの独奏が物語の節目ごとに流れる。",
    "（注）テレビ放映版では一部の場面が短くなっている。",
    "「もう一度だけ」という台詞は流行語にもなった。",
    "家族で見られる作品として、今も根強い人気がある。",
    "時代考証に厳しい監督で、小道具ひとつにもこだわったという。",
    "材料は手に入りやすいものばかりで、手軽に作れる。",
    "弱火でじっくり煮込むのがおいしく仕上げるこつ。",
    "駅から歩いて１０分ほど、坂の上に建つ。",
    "休日は家族連れでにぎわうので、平日の午前中がおすすめ。",
    "ＡＢＣ順に並んだ棚から、目当ての一冊を探すのも楽しい。",
    "意外と知られていないが、その起源は江戸時代にさかのぼる。",
    "ﾊﾟｿｺﾝ通信の掲示板でも、たびたび話題にのぼった。",
    "ティファニーで朝食を、という題名を思い出す人も多いだろう。",
    "〔参考〕同じ監督の作品に、港町を舞台にしたものがある。",
    "値段は手ごろで、１，２００円ほど。",
};

// The word lists above in Shift-JIS.
struct Words {
  // The lists are picked from by index modulo their size. Adding, removing or reordering words
  // therefore changes the records that a given seed produces.
  std::vector<std::string> genres, music_genres, book_genres, prefectures, place_kinds, dish_kinds,
      trivia_kinds, title_heads, title_tails, english_titles, family, given, foreign, countries,
      companies, media, publishers, place_names, dishes, trivia_titles, sentences;
  // Cleared by convert when a word fails. The conversion still goes on, so one run reports every
  // word that has no Shift-JIS form; generate then stops before writing.
  bool ok = true;

  std::vector<std::string> convert(const char* const* begin, const char* const* end) {
    std::vector<std::string> out;
    for (const char* const* p = begin; p != end; ++p) {
      std::string sjis;
      if (!utf8_to_sjis(*p, sjis)) {
        std::fprintf(stderr, "veldor-data generate: word without Shift-JIS form: %s\n", *p);
        ok = false;
      }
      out.push_back(sjis);
    }
    return out;
  }
};
// The end is taken from the array itself, so a word list can grow without a count to keep in step.
// The list must be a real array, as std::end does not work on a pointer.
#define VELDOR_CONVERT(w, field, list) w.field = w.convert(std::begin(list), std::end(list))

Words make_words() {
  Words w;
  VELDOR_CONVERT(w, genres, kGenres);
  VELDOR_CONVERT(w, music_genres, kMusicGenres);
  VELDOR_CONVERT(w, book_genres, kBookGenres);
  VELDOR_CONVERT(w, prefectures, kPrefectures);
  VELDOR_CONVERT(w, place_kinds, kPlaceKinds);
  VELDOR_CONVERT(w, dish_kinds, kDishKinds);
  VELDOR_CONVERT(w, trivia_kinds, kTriviaKinds);
  VELDOR_CONVERT(w, title_heads, kTitleHeads);
  VELDOR_CONVERT(w, title_tails, kTitleTails);
  VELDOR_CONVERT(w, english_titles, kEnglishTitles);
  VELDOR_CONVERT(w, family, kFamilyNames);
  VELDOR_CONVERT(w, given, kGivenNames);
  VELDOR_CONVERT(w, foreign, kForeignNames);
  VELDOR_CONVERT(w, countries, kCountries);
  VELDOR_CONVERT(w, companies, kCompanies);
  VELDOR_CONVERT(w, media, kMedia);
  VELDOR_CONVERT(w, publishers, kPublishers);
  VELDOR_CONVERT(w, place_names, kPlaceNames);
  VELDOR_CONVERT(w, dishes, kDishes);
  VELDOR_CONVERT(w, trivia_titles, kTriviaTitles);
  VELDOR_CONVERT(w, sentences, kSentences);
  return w;
}

// splitmix64: small, fast and the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    // The unsigned addition wraps round at 64 bits, which the language defines, so the sequence is
    // the same on every platform.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must be positive, because 0 would divide by zero; pick must therefore not
  // be given an empty list.
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  // chance(4) is true for the draws 0 to 3, so about 4 times in 100; chance(0) is never true and
  // chance(100) always is.
  bool chance(int percent) { return below(100) < percent; }
  const std::string& pick(const std::vector<std::string>& list) {
    return list[static_cast<size_t>(below(static_cast<int>(list.size())))];
  }

 private:
  uint64_t state_;
};

// Builds one record as Shift-JIS text, line by line, until finish hands it over. It keeps
// references to the words and to the random source, so both must outlive it, and each draw made
// here moves on the source that make_record also uses.
class RecordWriter {
 public:
  RecordWriter(const Words& w, Random& r) : w_(w), r_(r) {}

  void line(const std::string& text) {
    // The text must hold no line break of its own: readers find a field by counting lines, so an
    // extra break would shift the fields after it.
    record_ += text;
    record_ += "\r\n";
  }
  std::string person() {
    if (r_.chance(25)) return r_.pick(w_.foreign);
    // The two bytes are the full-width space, put between family and given name in about one of
    // five Japanese names.
    return r_.pick(w_.family) + (r_.chance(20) ? "\x81\x40" : "") + r_.pick(w_.given);  // 　
  }
  // Names joined by "/" or "／", many enough that the line is often longer than 59 bytes.
  std::string names(int low, int high) {
    // Drawn once, before the loop, so a line uses the same separator throughout.
    const std::string slash = r_.chance(70) ? "/" : "\x81\x5e";  // ／
    std::string out;
    // Both bounds are included: names(2, 9) draws 0 to 7 and adds 2.
    const int count = low + r_.below(high - low + 1);
    for (int i = 0; i < count; ++i) out += (i ? slash : "") + person();
    return out;
  }
  // Joins 1 to most different names with commas. most must not exceed the length of the list, or
  // the loop below could never collect enough different names and would not end.
  std::string codes(const std::vector<std::string>& list, int most) {
    std::string out;
    const int count = 1 + r_.below(most);
    std::vector<const std::string*> chosen;
    while (static_cast<int>(chosen.size()) < count) {
      const std::string* name = &r_.pick(list);
      bool seen = false;
      // Comparing addresses is enough, as pick returns references into the same list. It also
      // means that two equal words at different places in a list would count as different.
      for (const std::string* c : chosen) seen = seen || c == name;
      if (!seen) chosen.push_back(name);
    }
    for (const std::string* name : chosen) out += (out.empty() ? "" : ",") + *name;
    return out;
  }
  std::string title() {
    if (r_.chance(15)) return r_.pick(w_.title_tails);
    return r_.pick(w_.title_heads) + r_.pick(w_.title_tails);
  }
  std::string number(int value, bool full_width) {
    std::string digits = std::to_string(value);
    if (!full_width) return digits;
    std::string out;
    // Each digit becomes two bytes: '7' gives 0x82 0x56, as 0x4F + 7 is 0x56. The value must not
    // be negative, since a minus sign has no place in this mapping.
    for (char d : digits) {  // ０ is 0x82 0x4F
      out += '\x82';
      out += static_cast<char>(0x4F + (d - '0'));
    }
    return out;
  }
  // Years run from 1920 to 1995. About one in 25 records gets no year, and callers that add a
  // month or a day test for that.
  std::string year() { return r_.chance(4) ? "" : std::to_string(1920 + r_.below(76)); }
  std::string id() {
    char text[16];
    // Three capital letters and five digits, zero-padded, such as ABC00042: 8 characters and the
    // NUL, well within the buffer.
    std::snprintf(text, sizeof text, "%c%c%c%05d", 'A' + r_.below(26), 'A' + r_.below(26),
                  'A' + r_.below(26), r_.below(100000));
    return text;
  }
  // Body lines until the record holds about `target` bytes, never more than kMostBytes;
  // now and then a long line.
  void body(size_t target) {
    // The terminator line is two dashes with CR LF, 4 bytes, so body text stops at 3068 to let the
    // finished record end at 3072.
    constexpr size_t kMostBytes = 3072 - 4;  // room for the terminator
    while (record_.size() < target) {
      std::string text;
      // About 8 lines in 100 try for twelve sentences, the others for one or two. The limits below
      // may end a line sooner.
      const int sentences = r_.chance(8) ? 12 : 1 + r_.below(2);
      for (int i = 0; i < sentences; ++i) {
        const std::string& s = r_.pick(w_.sentences);
        // Two limits are checked before a sentence is added: the length of this line, and the size
        // of the record with the line's CR LF, which is the 2. Sentences go in whole or not at
        // all, so no character is split.
        if (text.size() + s.size() > kMaxLineBytes ||
            record_.size() + text.size() + s.size() + 2 > kMostBytes) {
          break;
        }
        text += s;
      }
      // No sentence fitted, so the record stays below its target. Without this break the loop
      // would go on adding blank lines.
      if (text.empty()) break;
      line(text);
    }
  }
  std::string finish() {
    line("--");
    std::string out;
    // The swap hands the text over without copying it and leaves record_ empty.
    out.swap(record_);
    return out;
  }

 private:
  const Words& w_;
  Random& r_;
  std::string record_;
};

std::string make_record(uint8_t id, const Words& w, Random& r) {
  RecordWriter out(w, r);
  // Between 1000 and 2999 bytes, below the 3068 that body allows. The fields and free lines count
  // towards it, so the body fills what they leave.
  const size_t target = 1000 + static_cast<size_t>(r.below(2000));
  // The lines of each case are written by position, so their order must match the field order of
  // that database. A field with no value still needs its line, or the later ones would move up.
  switch (id) {
    case kMovies: {
      out.line(out.title());
      out.line(r.pick(w.english_titles));
      out.line(out.codes(w.genres, 3));
      out.line(out.person());
      out.line(out.names(2, 9));
      out.line(out.names(1, 4));
      out.line(out.year());
      // The country is drawn on its own, so it need not suit the people or the company in the same
      // record.
      out.line(r.pick(w.countries));
      // Running time in minutes: a plain number, so that a range such as 90-120 finds it;
      // now and then followed by a remark after "/", which ends the number.
      out.line(out.number(80 + r.below(100), r.chance(20)) +
               (r.chance(10) ? "/\x8a\xae\x91\x53\x94\xc5" : ""));  // /完全版
      out.line(r.pick(w.companies));
      out.line(r.pick(w.media));
      out.line(r.chance(50) ? r.pick(w.sentences) : "");
      out.line(out.id());
      break;
    }
    case kMusic: {
      out.line(out.title());
      out.line(out.names(1, 3));
      out.line(out.codes(w.music_genres, 2));
      const std::string y = out.year();
      char month[8];
      // The month runs from 01 to 12. It is drawn even if the year turns out to be empty, but the
      // next line leaves it out then, so a month never stands alone.
      std::snprintf(month, sizeof month, "/%02d", 1 + r.below(12) % 12);
      out.line(y.empty() ? y : y + month);
      out.line(out.id());
      break;
    }
    case kBooks: {
      out.line(out.title());
      out.line(r.chance(40) ? "\x81\x60" + out.title() : "");  // 〜
      out.line(out.codes(w.book_genres, 3));
      out.line(out.names(1, 2));
      out.line(r.pick(w.publishers));
      // Prices go from 500 to 3490 in steps of 10, about a third of them in full-width digits. The
      // two bytes after the number are the yen character.
      out.line(out.number(500 + 10 * r.below(300), r.chance(30)) + "\x89\x7e");  // 円
      const std::string y = out.year();
      char date[32];
      // Days stop at 28, so the date exists in every month and no calendar check is needed.
      std::snprintf(date, sizeof date, "/%02d/%02d", 1 + r.below(12), 1 + r.below(28));
      out.line(y.empty() ? y : y + date);
      out.line(r.chance(30) ? r.pick(w.sentences) : "");
      out.line(out.id());
      break;
    }
    case kPlaces: {
      // Drawn once and used twice, so the place's name and its prefecture line agree.
      const std::string& prefecture = r.pick(w.prefectures);
      out.line(prefecture + r.pick(w.place_names));
      out.line(r.pick(w.place_kinds));
      out.line(prefecture);
      char phone[48];
      // The first group is a 0 and a number from 3 to 99, so it reads 03 to 099. The second has
      // three digits, 100 to 999, and the last is padded to four.
      std::snprintf(phone, sizeof phone, "0%d-%d-%04d", 3 + r.below(97), 100 + r.below(900),
                    r.below(10000));
      out.line(phone);
      out.line("");
      out.line(r.pick(w.sentences));
      // Opening hours run from 8 to 10 and closing hours from 17 to 21, so a place never closes
      // before it opens.
      out.line(std::to_string(8 + r.below(3)) + ":00-" + std::to_string(17 + r.below(5)) + ":00");
      out.line(r.chance(30) ? r.pick(w.sentences) : "");
      out.line(out.id());
      break;
    }
    case kCooking:
      out.line(r.pick(w.dishes));
      out.line(out.codes(w.dish_kinds, 3));
      out.line(out.id());
      break;
    // Takes the databases without a case of their own and gives them a trivia title, kinds and an
    // id. A new database with other fields needs its own case.
    default:
      out.line(r.pick(w.trivia_titles));
      out.line(out.codes(w.trivia_kinds, 2));
      out.line(out.id());
      break;
  }
  // The free lines stay blank but must be there, after the fields and before the body; otherwise
  // the first body lines would be counted as free lines.
  for (int i = 0; i < kDatabaseTable[id].free_lines; ++i) out.line("");
  out.body(target);
  return out.finish();
}

std::vector<std::string> make_file(uint8_t id, int number, uint64_t seed, const Words& w) {
  // A new generator is made for each file. The id is shifted above bit 40 and a file number stays
  // far below that, so under one seed no two pairs of database and file start from the same state.
  Random r(seed * 0x100000001B3ull ^ (static_cast<uint64_t>(id) << 40) ^
           static_cast<uint64_t>(number));
  std::vector<std::string> records;
  // The records of a file share one generator, so each depends on the draws of those before it. A
  // change in what one record draws alters the rest of the file.
  for (size_t i = 0; i < kRecordsPerFile; ++i) records.push_back(make_record(id, w, r));
  return records;
}

// A record in the data tool's source form: UTF-8 with LF line ends.
std::string source_text(const std::string& record) {
  std::string out;
  for (char c : sjis_to_utf8(record)) {
    // The CR is dropped after the conversion, where that byte can be nothing but a CR, as UTF-8
    // uses no ASCII values inside longer characters.
    if (c != '\r') out += c;
  }
  return out;
}

}  // namespace

int generate(Files& files, const Options& o) {
  std::vector<uint8_t> ids;
  if (o.db == "all") {
    for (uint8_t id = 1; id <= kDatabaseCount; ++id) ids.push_back(id);
  } else if (const uint8_t id = database_by_name(o.db)) {
    // Ids start at 1, so a zero from database_by_name is taken as no match and goes to the error
    // below.
    ids.push_back(id);
  } else {
    return unknown_database("generate", o.db);
  }
  // The words are converted before a directory is created or locked, so a failure here leaves the
  // output place untouched.
  const Words words = make_words();
  if (!words.ok) return 1;
  if (o.text) {
    // The text holds the records alone and nothing that names their database, so records of
    // several could not be told apart.
    if (ids.size() != 1) {
      std::fprintf(stderr, "veldor-data generate: --text needs one database\n");
      return 2;
    }
    for (int n = 0; n < o.files; ++n) {
      // The same call with the same arguments makes the data files below, so --text shows the
      // records a file would hold for that seed.
      for (const std::string& record : make_file(ids[0], n, o.seed, words)) {
        const std::string text = source_text(record);
        std::fwrite(text.data(), 1, text.size(), stdout);
      }
    }
    return 0;
  }
  std::string dir;
  // An empty -o is caught first, so prepare_output_dir is not called with it. On success dir holds
  // the directory that the lock, the transaction and the paths below use.
  if (o.output.empty() || !prepare_output_dir(files, o.output, dir)) {
    std::fprintf(stderr, "veldor-data generate: needs -o DIR (a directory it can create)\n");
    return 2;
  }
  // All the files as one change, beside the program's memo saves and index builds.
  DirectoryLock lock(files, dir);
  // The order matters: an unfinished repack is completed while the lock is held and before the
  // transaction begins, so the new files do not mix with half-done work. The lock object lives
  // until the function returns and so covers the commit.
  if (!lock.lock() || !finish_unfinished_repack(files, dir)) return 1;
  Transaction transaction(files, dir);
  for (uint8_t id : ids) {
    for (int n = 0; n < o.files; ++n) {
      const std::string name = data_file_name(kDatabaseTable[id].prefix, n);
      const std::string bytes = build_data_file(id, make_file(id, n, o.seed, words));
      // stage is given the path relative to the directory, got by cutting dir's length from the
      // resolved path, which must therefore begin with dir. A failure returns at once, before
      // commit is reached.
      if (!transaction.stage(files.resolve(dir, name).substr(dir.size()), bytes)) return 1;
    }
  }
  // Any outcome but kCommitted gives 1, the same status as a failed lock or stage; 2 is kept for
  // wrong options.
  return transaction.commit() == Transaction::Outcome::kCommitted ? 0 : 1;
}

}  // namespace veldor::data_tool
