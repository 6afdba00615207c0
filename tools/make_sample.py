#!/usr/bin/env python3
"""Writes the sample database sources data/<db>-<first>.txt (UTF-8, the data tool's
input form) from the curated word lists below. Deterministic: the same lists always give
the same files.

    python3 tools/make_sample.py [OUTPUT_DIR]     (default: data/ beside this script)
"""
import os
import random
import sys

# Code names exactly as the search form stores them.
MOVIE_GENRES = ['人間', '家族', '恋愛', '青春', '子供', '笑い', '社会', '宗教', '歴史', '西部', '時代',
                'アクション', 'パニック', '警察', '戦争', '音楽', '推理', 'スポーツ', 'ＳＦ', 'ホラー',
                'ファンタ', '動物', '暗黒', '他ドラマ', '記録', 'アニメ', '芸術', 'マリン', 'ＴＶ']
MUSIC_GENRES = ['ﾛｯｸ', 'ｼﾞｬｽﾞ', 'ﾌｭｰｼﾞｮﾝ', 'ｸﾗｯｼｯｸ', 'ﾎﾟｯﾌﾟｽ', 'ﾌﾞﾗｯｸ', 'ｻﾝﾄﾗ', 'ｲｰｼﾞｰ', '歌謡曲',
                'NAM', 'ﾌﾞﾙｰｸﾞﾗｽ', 'ﾌﾞﾙｰｽ', 'ﾌｫｰｸ', 'ﾚｹﾞｴ', 'ﾗﾃﾝ', 'ﾎﾞｻﾉﾊﾞ', 'ｶﾝﾄﾘｰ', 'ｻﾝﾊﾞ',
                'ｽｶ', '演歌', '民族', 'ﾆｭｰｳｴｲﾌﾞ', 'ﾌｫﾙｸﾛｰﾚ', 'ﾗｯﾌﾟ', 'その他']
BOOK_GENRES = ['小説', 'ＮＦ', '実用', '論文', '随筆', 'ＦＳ', '雑誌', '漫画', '別冊', '文学', '詩集',
               '恋愛', '青春', '笑い', 'ｱｸｼｮﾝ', '戦争', 'ｽﾎﾟｰﾂ', 'ＳＦ', '童話', 'ﾌｧﾝﾀｼﾞｰ', '生物',
               '推理', '知的', '思想', '社会', '歴史', '科学', '医学', '工学', 'ｺﾝﾋﾟｭｰﾀ', '芸術',
               '家庭', '娯楽', '語学', '雑学', '産業', '古典', '辞典', '民族', 'ﾏﾘﾝ', 'CDROM']
PREFECTURES = ['北海道', '青森', '岩手', '宮城', '秋田', '山形', '福島', '茨城', '栃木', '群馬', '埼玉',
               '千葉', '東京', '神奈川', '新潟', '富山', '石川', '福井', '山梨', '長野', '岐阜', '静岡',
               '愛知', '三重', '滋賀', '京都', '大阪', '兵庫', '奈良', '和歌山', '鳥取', '島根', '岡山',
               '広島', '山口', '徳島', '香川', '愛媛', '高知', '福岡', '佐賀', '長崎', '熊本', '大分',
               '宮崎', '鹿児島', '沖縄']
PLACE_KINDS = ['飲', '食', '学', '芸', '遊', '運', '泊', '店', 'ﾏﾘﾝ']
DISH_KINDS = ['殻', '麺', '肉', '魚', '卵', '乳', '豆', '葉', '根', '実', '茎', '芋', '果', '海', '他',
              '和', '洋', '中華', '主菜', '副菜', '汁物', '主食', '菓子', '春', '夏', '秋', '冬', '行事']
TRIVIA_KINDS = ['社会', 'ビジネス', '文化', '科学', 'コンピュータ', '医学', '生物', '生活', '食品',
                '娯楽', 'スポーツ', 'トレンド', '人名', 'システム手帳', '映画', 'マリン']

FAMILY = ['佐藤', '鈴木', '高橋', '田中', '渡辺', '伊藤', '山本', '中村', '小林', '加藤', '吉田', '山田',
          '澤田', '斎藤', '松本', '井上', '木村', '林', '清水', '山崎', '森', '池田', '橋本', '石川',
          '小野寺', '長谷川', '村上', '近藤', '坂本', '藤原']
GIVEN = ['一郎', '健', '裕子', '明美', '誠', '和子', '浩二', '直美', '修', '由美', '隆', '恵子', '聡',
         '真理子', '大輔', '幸子', '進', '久美子', '勇', '典子', '昭', '順子', '秀樹', '洋子']
FOREIGN = ['ジョン・ハワード', 'ヴァネッサ・ロウ', 'ﾏｲｹﾙ･ｹｲﾝｽﾞ', 'ティファニー・グレイ', 'ロバート・ジョンスン',
           'ヴィクター・ヘイル', 'ｼﾞｬﾝ=ﾋﾟｴｰﾙ･ﾙﾌﾞﾗﾝ', 'メアリー・ウィルソン', 'ヴォルフガング・ミュラー',
           'カトリーヌ・ドヌーヴ', 'ミュリエル・ヴァンス', 'アルベルト・ヴェルディ', 'ジョージ・ハミルトン',
           'ｴﾘｯｸ･ｸﾗﾌﾟﾄﾝ', 'サラ・ヴォーン', 'ハンス・ベッカー', 'イヴ・モンタナ', 'ルイ・アームソン']

MOVIE_TITLES = [
    ('遥かなる北の大地', 'THE NORTHERN LAND'), ('真夜中のヴァイオリン', 'MIDNIGHT VIOLIN'),
    ('さらば港町', ''), ('愛と哀しみのラプソディ', 'RHAPSODY OF LOVE'), ('黄昏のバス停', ''),
    ('ヴァンパイア・ハンターＤ２', ''), ('風の旅人', 'WIND TRAVELER'), ('「約束」の夏', ''),
    ('ﾐｯﾄﾞﾅｲﾄ･ｴｸｽﾌﾟﾚｽ７', 'MIDNIGHT EXPRESS 7'), ('最後の西部劇', 'THE LAST WESTERN'),
    ('東京ララバイ', ''), ('銀河鉄道の少年', ''), ('嵐の海峡', 'STORMY STRAIT'),
    ('ぼくらの夏休み', ''), ('（続）下町人情物語', ''), ('ティファニーの朝', "MORNING AT TIFFANY'S"),
    ('ヴィーナスの微笑', 'SMILE OF VENUS'), ('ＳＦ大戦争１９９９', ''), ('雪の駅', ''),
    ('ザ・ロング・グッドバイ', 'THE LONG GOODBYE'), ('パニック・イン・スカイ', 'PANIC IN THE SKY'),
    ('鬼平の十手', ''), ('ミュージック・ボックス', 'MUSIC BOX'), ('ＬＯＶＥ　ＬＥＴＴＥＲ', ''),
    ('ホラー屋敷の夜', 'NIGHT OF HORROR HOUSE'), ('南の島のマリン・ブルー', ''),
    ('ファンタジア・ヴォヤージュ', 'FANTASIA VOYAGE'), ('警視庁捜査一課', ''),
    ('荒野のガンマン', 'GUNMAN OF THE WILDERNESS'), ('ﾊﾟﾘの休日', 'HOLIDAY IN PARIS'),
    ('動物たちの森', ''), ('あの日の青空', ''), ('暗黒街の顔役たち', 'FACES OF THE UNDERWORLD'),
    ('父と娘の四季', ''), ('戦場のセレナーデ', 'SERENADE OF THE BATTLEFIELD'),
    ('ﾌﾞﾙｰ･ﾊｰﾊﾞｰ', 'BLUE HARBOR'), ('少年ケンの冒険', ''), ('記録映画　日本の祭り', ''),
    ('スター・ライダー', 'STAR RIDER'), ('夜明けのジョンスン', 'JOHNSON AT DAWN'),
]
# Title pieces for the records beyond the curated titles.
TITLE_HEADS = ['遥かなる', '真夜中の', 'さらば', '愛と', '黄昏の', 'ヴァンパイアの', '風の', '最後の', '東京',
               '銀河の', '嵐の', 'ぼくらの', 'ﾐｯﾄﾞﾅｲﾄ', '北の', '夏の日の', 'ヴィーナスと', '「約束」の',
               '白い', '霧の', '情熱の']
TITLE_TAILS = ['旅路', '大地', 'ララバイ', 'ブルース', '伝説', 'ヴァイオリン', 'ｴｸｽﾌﾟﾚｽ', '物語', '挽歌',
               'ウォーズ', 'ファミリー', '休日', '海峡', 'ラプソディ', 'ｾﾚﾅｰﾃﾞ', '夜明け', '灯台', '約束',
               'ダンサー', '肖像']
MOVIE_NOTES = ['', '', '', '', '字幕：戸田　和子', '★★★☆☆', '（第２版で追加）', '原作：早川書房刊']
MOVIE_COUNTRIES = ['日本', 'アメリカ', 'イギリス', 'フランス', 'イタリア', '香港', '西ドイツ', 'ソ連',
                   'スペイン', '日本／アメリカ', 'フランス／イタリア']
MOVIE_COMPANIES = ['東宝', '松竹', '東映', '日活', '大映', 'ワーナー', 'ＵＩＰ', '２０世紀フォックス',
                   'コロンビア映画', '日本ヘラルド', 'ＡＴＧ']
MEDIA = ['VTR', 'LD', 'VHD', 'VTR/LD', 'ＴＶ', '劇場', 'VTR(字幕)']
MOVIE_SENTENCES = [
    '公開当時は大きな話題となり、各地の劇場に長い行列ができた。',
    '主人公の少年が旅の途中で出会う人々との交流を描く。',
    'ラストシーンの夕日は、今見ても胸に迫るものがある。',
    '音楽はｼﾝｾｻｲｻﾞｰを多用した、当時としては斬新なもの。',
    'ＶＴＲで何度も見返したくなる名場面が多い。',
    '原作は１９６０年代に書かれた同名の小説である。',
    '撮影は北海道と沖縄で、およそ半年をかけて行われた。',
    'ヴァイオリンの独奏が、物語の節目ごとに流れる。',
    '（注）テレビ放映版では一部の場面が短くなっている。',
    '「もう一度だけ」という台詞は流行語にもなった。',
    '家族で見られる作品として、今も根強い人気がある。',
    '時代考証に厳しい監督で、小道具ひとつにもこだわったという。',
    '〔参考〕同じ監督の作品に、港町を舞台にしたものがある。',
    '字幕版と吹替版があり、ＬＤには両方が収められている。',
    'ｱｸｼｮﾝ場面はすべて俳優自身が演じた。',
    '前作から５年ぶりの続編で、前作の登場人物も顔を見せる。',
    '海外の映画祭で賞を受け、逆輸入の形で評判になった。',
    '後半の３０分は、ほとんど台詞のない緊張した場面が続く。',
]
MUSIC_TITLES = ['ＳＵＭＭＥＲ　ＢＲＥＥＺＥ', '夜間飛行', 'ﾐｯﾄﾞﾅｲﾄ･ﾌﾞﾙｰｽ', 'ヴァケーション', '港のセレナーデ',
                'ＬＩＶＥ　ＡＴ　武道館', '風の街', 'ボサノヴァ・カフェ', '冬の華', 'ＢＥＳＴ　ＯＦ　ＢＥＳＴ',
                'ラテン・フィーバー', 'アコースティック・デイズ', '北の宿から', '青い珊瑚礁', 'ﾚｹﾞｴ･ｱｲﾗﾝﾄﾞ',
                'クラシック名曲集（１）', 'シティ・ライツ', '銀色のハーモニカ', 'ニュー・ウェイヴ', '故郷の歌']
MUSIC_SENTENCES = [
    'Ａ面の３曲目が、ラジオでよくかかったヒット曲。',
    'ライブ録音で、観客の歓声までよく聞こえる。',
    'ギターとベースだけの、静かな編成の曲が多い。',
    'ＣＤ化にあたり、未発表の２曲が追加された。',
    '歌詞カードには、本人の手書きのメッセージがある。',
    'ﾄﾞﾗﾑの音が力強く、大きな音で聴きたい一枚。',
    'ジャケットの写真は、海辺の町で撮影されたもの。',
    '（注）初回盤のみカラー・ブックレット付き。',
]
BOOK_TITLES = ['星を見る人', '台所の科学', '海辺の町の物語', 'ﾊﾟｿｺﾝ入門', '日本の城めぐり', '夜の探偵',
               '父の手紙', 'やさしい英会話', '山の花図鑑', '戦国武将列伝', 'ヴァイオリンの作り方', '猫と暮らす',
               '宇宙の果てへ', 'ミステリーの楽しみ', '古都散歩', 'ＢＡＳＩＣプログラミング', '昭和の歌',
               '魚の釣り方百科', '子どもの詩', '経済のしくみ']
PUBLISHERS = ['新潮社', '講談社', '角川書店', '文藝春秋', '岩波書店', '早川書房', '集英社', 'ｱｽｷｰ',
              '中央公論社', '小学館', '東京創元社']
BOOK_SENTENCES = [
    '初版は箱入りで、のちに文庫にもなった。',
    '図版が多く、初めての人にもわかりやすい。',
    '巻末に詳しい索引と年表が付いている。',
    '短編が１２編収められている。',
    '著者の若いころの体験がもとになっている。',
    'シリーズの第３巻にあたる。',
    '「あとがき」がとくにおもしろい。',
    '（注）第２版で一部の誤りが直された。',
]
PLACE_SUFFIX = ['城址公園', '水族館', '美術館', 'そば処　山里', 'ｶﾌｪ･ﾄﾞ･ﾊﾟﾘ', '温泉旅館　松風', '郷土博物館',
                '海浜公園', 'ホテル・ヴィラ', '記念館', '朝市', '植物園', '陶芸の里', 'スキー場']
PLACE_SENTENCES = [
    '駅から歩いて１０分ほど、坂の上に建つ。',
    '休日は家族連れでにぎわうので、平日の午前中がおすすめ。',
    '名物の手打ちそばは、昼過ぎには売り切れることもある。',
    '展望台からは、晴れた日には遠くの山並みまで見渡せる。',
    '（注）冬季は閉館時間が早くなる。',
    '駐車場は５０台分あるが、連休中はすぐに満車になる。',
    '館内の喫茶室では、地元の果物を使ったケーキが食べられる。',
]
DISHES = ['肉じゃが', '鯖の味噌煮', '茶碗蒸し', 'ビーフシチュー', '麻婆豆腐', 'ﾎﾟﾃﾄｻﾗﾀﾞ', '炊き込みご飯',
          'けんちん汁', 'ヴィシソワーズ', 'おはぎ', 'ソース焼きそば', '春巻き', 'ｸﾞﾗﾀﾝ', '筑前煮',
          'かぼちゃの煮物', '鶏の唐揚げ', 'ちらし寿司', 'ミネストローネ', '杏仁豆腐', 'お雑煮']
COOK_SENTENCES = [
    '材料は手に入りやすいものばかりで、手軽に作れる。',
    '弱火でじっくり煮込むのが、おいしく仕上げるこつ。',
    '【材料】（４人分）',
    'しょうゆ大さじ２、みりん大さじ２、砂糖小さじ１。',
    '下ごしらえをしておけば、１５分ほどででき上がる。',
    '冷めてもおいしいので、お弁当のおかずにもよい。',
    '（注）電子レンジを使う場合は、加熱時間を短めに。',
]
TRIVIA_TITLES = ['鉛筆の長さ', '信号の色', 'パンの耳', 'ネクタイの起源', 'コンピュータの虫', 'サーフィンと波',
                 '映画の字幕', 'ﾊﾞｰｺｰﾄﾞのしくみ', '手帳の歴史', 'カレーの日', 'ＯＫの語源', 'マラソンの距離',
                 'シャープペンシル', 'ビタミンの発見', 'トランプの絵札']
TRIVIA_SENTENCES = [
    '意外と知られていないが、その起源は江戸時代にさかのぼる。',
    'ﾊﾟｿｺﾝ通信の掲示板でも、たびたび話題にのぼった。',
    '日本に伝わったのは明治のはじめごろといわれる。',
    '「なるほど」と思わず言いたくなる話である。',
    '今では当たり前のものにも、それぞれの歴史がある。',
    '〔参考〕百科事典の該当項目を読むと、さらに詳しい。',
]


def person(rng):
    if rng.random() < 0.3:
        return rng.choice(FOREIGN)
    space = '　' if rng.random() < 0.2 else ''
    return rng.choice(FAMILY) + space + rng.choice(GIVEN)


def names(rng, low, high):
    slash = '/' if rng.random() < 0.7 else '／'
    return slash.join(person(rng) for _ in range(rng.randint(low, high)))


def codes(rng, names_list, most):
    return ','.join(rng.sample(names_list, rng.randint(1, most)))


def year(rng):
    return '' if rng.random() < 0.05 else str(rng.randint(1920, 1995))


def full_width(digits):
    return ''.join(chr(ord('０') + int(d)) for d in digits)


def registrant(rng):
    return 'PCS%05d' % rng.randint(0, 99999)


def body(rng, sentences, short):
    """Body lines: a few short ones, now and then a long line of many sentences."""
    lines = []
    for _ in range(rng.randint(1, 3) if short else rng.randint(2, 12)):
        if rng.random() < 0.1:
            line = ''.join(rng.choice(sentences) for _ in range(8))
        else:
            line = ''.join(rng.choice(sentences) for _ in range(rng.randint(1, 2)))
        lines.append(line)
    return lines


def movie(rng, n):
    if n < len(MOVIE_TITLES):
        title, original = MOVIE_TITLES[n]
    else:
        k = n - len(MOVIE_TITLES)
        title = TITLE_HEADS[k % len(TITLE_HEADS)] + TITLE_TAILS[(k * 7 + k // len(TITLE_HEADS)) % len(TITLE_TAILS)]
        if k >= len(TITLE_HEADS) * len(TITLE_TAILS) // 2:
            title += full_width('2')
        original = ''
    minutes = str(rng.randint(75, 190))
    # A plain number of minutes, so that a range such as 90-120 finds it; now and then a
    # remark after "/", which ends the number.
    running = (full_width(minutes) if rng.random() < 0.2 else minutes)
    if rng.random() < 0.1:
        running += '/完全版'
    return [title, original, codes(rng, MOVIE_GENRES, 3), person(rng), names(rng, 2, 10),
            names(rng, 1, 4), year(rng), rng.choice(MOVIE_COUNTRIES), running,
            rng.choice(MOVIE_COMPANIES), rng.choice(MEDIA),
            rng.choice(['', '', 'カラー', 'モノクロ', 'シネマスコープ（ワイド）']), registrant(rng),
            rng.choice(MOVIE_NOTES), '', ''] + body(rng, MOVIE_SENTENCES, n % 4 == 0)


def music(rng, n):
    y = year(rng)
    return [MUSIC_TITLES[n % len(MUSIC_TITLES)] + ('' if n < 20 else ' Vol.%d' % (n // 20 + 1)),
            names(rng, 1, 4), codes(rng, MUSIC_GENRES, 2),
            y and '%s/%02d' % (y, rng.randint(1, 12)), registrant(rng),
            '', '', ''] + body(rng, MUSIC_SENTENCES, n % 3 == 0)


def book(rng, n):
    y = year(rng)
    price = str(rng.randint(40, 480) * 10)
    return [BOOK_TITLES[n % len(BOOK_TITLES)] + ('' if n < 20 else '（%s）' % full_width(str(n // 20 + 1))),
            rng.choice(['', '', '～はじめての人のために～', '新装版', '上巻', '下巻']),
            codes(rng, BOOK_GENRES, 3), names(rng, 1, 3), rng.choice(PUBLISHERS),
            (full_width(price) if rng.random() < 0.3 else price) + '円',
            y and '%s/%02d/%02d' % (y, rng.randint(1, 12), rng.randint(1, 28)),
            rng.choice(['', '', '絶版', '文庫あり']), registrant(rng),
            '', '', ''] + body(rng, BOOK_SENTENCES, n % 3 == 0)


def place(rng, n):
    prefecture = PREFECTURES[(n * 7) % len(PREFECTURES)]
    return [prefecture + rng.choice(['市立', '', '県営', '']) + PLACE_SUFFIX[n % len(PLACE_SUFFIX)],
            rng.choice(PLACE_KINDS), prefecture,
            '0%d-%d-%04d' % (rng.randint(3, 99), rng.randint(100, 999), rng.randint(0, 9999)),
            '〒%03d-%04d' % (rng.randint(0, 999), rng.randint(0, 9999)),
            rng.choice(['ＪＲ駅から徒歩１０分', 'バス停「公園前」下車すぐ', '高速道路のＩＣから車で２０分']),
            '%d:00-%d:00（月曜休み）' % (rng.randint(8, 10), rng.randint(16, 21)),
            rng.choice(['', '入場無料', '予約をおすすめします']), registrant(rng),
            '', '', ''] + body(rng, PLACE_SENTENCES, n % 3 == 0)


def cooking(rng, n):
    return [DISHES[n % len(DISHES)] + ('' if n < 20 else '（その%d）' % (n // 20 + 1)),
            codes(rng, DISH_KINDS, 3), registrant(rng)] + body(rng, COOK_SENTENCES, n % 3 == 0)


def trivia(rng, n):
    return [TRIVIA_TITLES[n % len(TRIVIA_TITLES)] + ('' if n < 15 else '　その%d' % (n // 15 + 1)),
            codes(rng, TRIVIA_KINDS, 2), registrant(rng)] + body(rng, TRIVIA_SENTENCES, n % 3 == 0)


# (file name, record maker, first record number, count, seed)
SOURCES = [
    ('movies-0.txt', movie, 0, 200, 11),
    ('movies-3.txt', movie, 200, 100, 13),
    ('music-0.txt', music, 0, 100, 21),
    ('books-0.txt', book, 0, 100, 31),
    ('places-0.txt', place, 0, 100, 41),
    ('cooking-0.txt', cooking, 0, 100, 51),
    ('trivia-0.txt', trivia, 0, 100, 61),
]


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'data')
    for name, make, first, count, seed in SOURCES:
        rng = random.Random(seed)
        with open(os.path.join(out_dir, name), 'w', encoding='utf-8', newline='\n') as f:
            for n in range(first, first + count):
                for line in make(rng, n):
                    f.write(line + '\n')
                f.write('--\n')


if __name__ == '__main__':
    main()
