"""The field search through the whole program: the form, the code menus and their
answers, the sequential search's matching, hit order and progress lines."""
import re
import struct
import unittest

from harness import VeldorTest, data_file, run, sj

DB_KEYS = {'movies': '1', 'music': '2', 'books': '3', 'places': '4', 'cooking': '5', 'trivia': '6'}
# Field and free lines before the body, per database.
HEAD_LINES = {'movies': 16, 'music': 8, 'books': 12, 'places': 12, 'cooking': 3, 'trivia': 3}
FORM_PROMPT = '番号またはコマンド(M,F,G,U,H,Q)='
CODE_PROMPT = '番号またはコマンド(M,F,H,Q)='
WRONG = '\n番号またはコマンドが間違っています.\n\n'
MOVIE_HEADING = '\n---------------- 映画データベース　検索メニュー ----------------\n\n'
MOVIE_FORM = [' 1. 題名：', ' 2. 原題：', ' 3. 分類：', ' 4. 監督：', ' 5. 出演：', ' 6. ＳＴ：',
              ' 7. 年　：', ' 8. 国　：', ' 9. 時間：', '10. 制作：', '11. 媒体：', '12. 備考：',
              '13. ＩＤ：', '14. MEMO：']
EMPTY_RESULT = '\n該当するデータはありません. 何かキーを押して下さい.'


def record(db, fields, body='本文'):
    """One record in the data tool's source form; fields maps line numbers to texts."""
    lines = [fields.get(i, '') for i in range(HEAD_LINES[db])] + [body, '--']
    return '\n'.join(lines) + '\n'


def movie_form(values=None):
    values = values or {}
    return MOVIE_HEADING + ''.join('%s%s\n' % (label, values.get(i + 1, ''))
                                   for i, label in enumerate(MOVIE_FORM))


def serials(stdout):
    """Serials of the hits listed, in list order."""
    return [m.decode() for m in re.findall(rb'\[(\d{4})\]\n', stdout)]


CODE_MENUS = [
    # database, form line, menu text, answer, names stored
    ('movies', '3',
     '\n映画のジャンルを選んで下さい（複数の場合は , で区切って５個まで）\n\n'
     '   1.人間    2.家族    3.恋愛    4.青春    5.子供    6.笑い   \n'
     '   7.社会    8.宗教    9.歴史   10.西部劇 11.時代劇 12.ｱｸｼｮﾝ  \n'
     '  13.ﾊﾟﾆｯｸ  14.警察   15.戦争   16.音楽   17.推理   18.ｽﾎﾟｰﾂ  \n'
     '  19.ＳＦ   20.ﾎﾗｰ    21.ﾌｧﾝﾀｼﾞｰ22.動物   23.暗黒街 24.ﾎﾟﾙﾉ   \n'
     '  25.他ﾄﾞﾗﾏ 26.記録   27.ｱﾆﾒ    28.芸術   29.マリン 30.ＴＶ   \n\n',
     '10,12,30', '西部,アクション,ＴＶ'),
    ('music', '3',
     '\n音楽のジャンルを選んで下さい（複数の場合は , で区切って５個まで）\n\n'
     '   1.ﾛｯｸ       2.ｼﾞｬｽﾞ     3.ﾌｭｰｼﾞｮﾝ   4.ｸﾗｯｼｯｸ    5.ﾎﾟｯﾌﾟｽ  \n'
     '   6.ﾌﾞﾗｯｸ     7.ｻﾝﾄﾗ      8.ｲｰｼﾞｰ     9.歌謡曲   10.NAM     \n'
     '  11.ﾌﾞﾙｰｸﾞﾗｽ 12.ﾌﾞﾙｰｽ    13.ﾌｫｰｸ     14.ﾚｹﾞｴ     15.ﾗﾃﾝ     \n'
     '  16.ﾎﾞｻﾉﾊﾞ   17.ｶﾝﾄﾘｰ    18.ｻﾝﾊﾞ     19.ｽｶ       20.演歌    \n'
     '  21.民族     22.ﾆｭｰｳｴｲﾌﾞ 23.ﾌｫﾙｸﾛｰﾚ  24.ﾗｯﾌﾟ     25.その他  \n'
     '  26.洋楽     27.邦楽  \n\n',
     '1,26,27', 'ﾛｯｸ,洋,邦'),
    ('books', '3',
     '\n書籍の分類を選んで下さい（複数の場合は , で区切って５個まで）　 \n\n'
     '   1.小説    2.ＮＦ(ﾉﾝﾌｨｸｼｮﾝ)    3.実用    4.論文    5.随筆 \n'
     '   6.ＦＳ(ﾌﾘｰｽﾀｲﾙ)     7.雑誌    8.漫画    9.別冊   10.文学 \n'
     '  11.詩集   12.恋愛   13.青春   14.笑い   15.ｱｸｼｮﾝ  16.戦争 \n'
     '  17.ｽﾎﾟｰﾂ  18.ＳＦ   19.童話   20.ﾌｧﾝﾀｼﾞ 21.生物   22.推理 \n'
     '  23.知的   24.思想   25.社会   26.歴史   27.科学   28.医学 \n'
     '  29.工学   30.ｺﾝﾋﾟｭﾀ 31.芸術   32.家庭   33.娯楽   34.語学 \n'
     '  35.雑学   36.産業   37.古典   38.辞典   39.民族   40.ﾏﾘﾝ  \n'
     '  41.CDROM\n\n',
     '2,20,30,41', 'ＮＦ,ﾌｧﾝﾀｼﾞｰ,ｺﾝﾋﾟｭｰﾀ,CDROM'),
    ('places', '3',
     '\n\n都道府県名を選んで下さい　 \n\n'
     '   1.北海道  2.青森    3.岩手    4.宮城    5.秋田    6.山形  \n'
     '   7.福島    8.茨城    9.栃木   10.群馬   11.埼玉   12.千葉  \n'
     '  13.東京   14.神奈川 15.新潟   16.富山   17.石川   18.福井  \n'
     '  19.山梨   20.長野   21.岐阜   22.静岡   23.愛知   24.三重  \n'
     '  25.滋賀   26.京都   27.大阪   28.兵庫   29.奈良   30.和歌山\n'
     '  31.鳥取   32.島根   33.岡山   34.広島   35.山口   36.徳島  \n'
     '  37.香川   38.愛媛   39.高知   40.福岡   41.佐賀   42.長崎  \n'
     '  43.熊本   44.大分   45.宮崎   46.鹿児島 47.沖縄   48.その他\n\n',
     '1,13,47,48', '北海道,東京,沖縄,その他'),
    ('places', '2',
     '\n\nキーワードを選んで下さい　 \n\n'
     '   1.飲      2.食事    3.学      4.芸術    5.遊び    6.運動 \n'
     '   7.宿泊    8.店      9.マリン \n\n',
     '2,7,9', '食,泊,ﾏﾘﾝ'),
    ('cooking', '2',
     '\n料理のキーワードを選んで下さい（複数の場合は , で区切って５個まで）\n\n'
     '   1.殻類    2.麺類    3.肉類    4.魚介類  5.卵      6.乳      \n'
     '   7.豆      8.葉物    9.根菜   10.実の野菜         11.茎の野菜\n'
     '  12.芋類   13.果物   14.海藻   15.その他材料 \n\n'
     '  16.和食   17.洋食   18.中華   19.主菜   20.副菜   21.汁物    \n'
     '  22.主食   23.菓子  \n\n'
     '  24.春     25.夏     26.秋     27.冬     28.行事\n\n',
     '4,15,18,28', '魚,他,中華,行事'),
    ('trivia', '2',
     '\nキーワードを選んで下さい（複数の場合は , で区切って５個まで）\n\n'
     '   1.社会      2.ビジネス  3.文化      4.科学      5.ｺﾝﾋﾟｭｰﾀ \n'
     '   6.医学      7.生物      8.生活      9.食品     10.娯楽 \n'
     '  11.スポーツ 12.トレンド 13.人名     14.ｼｽﾃﾑ手帳 15.映画 \n'
     '  16.マリン  \n\n',
     '5,14,16', 'コンピュータ,システム手帳,マリン'),
]


class SearchTest(VeldorTest):

    def fill(self, db, count=1):
        """A data file of `count` plain records, so that the database can be chosen."""
        self.data.pack(db, ''.join(record(db, {0: 'REC%d' % i}) for i in range(count)))

    def form_run(self, db, keys):
        """Runs the program into the search form of db, then types keys."""
        return run(DB_KEYS[db] + '\r1\r' + keys, self.data.path)

    def test_code_menus_show_their_lines_and_store_the_names(self):
        for db in sorted(set(c[0] for c in CODE_MENUS)):
            self.fill(db)
        for db, line, menu, answer, stored in CODE_MENUS:
            with self.subTest(db=db, line=line):
                r = self.form_run(db, line + '\r' + answer + '\r')
                self.assertContainsBytes(r.stdout, FORM_PROMPT + line + '\n' + menu + CODE_PROMPT
                                         + answer + '\n')
                number = '%2d. ' % int(line)
                self.assertContainsBytes(r.stdout, number + ('分類' if line != '3' or db != 'places'
                                                             else '場所') + '：' + stored + '\n')
                self.assertContainsBytes(r.capture, menu.replace('\n', '\r\n'))

    def test_code_answers_as_typed(self):
        self.fill('movies')
        cases = [
            ('31,2', True, '家族'),        # 31 is out of range: message, then the 2 counts
            ('2,31', False, '家族'),
            ('1,2,3,4,5,6', False, '人間,家族,恋愛,青春,子供'),
            ('3,x,5', False, '恋愛'),      # the x reads as 0, which ends the list
            ('1,,2', False, '人間'),
            ('1 2', False, '人間,家族'),
            ('-1,4', True, '青春'),        # negative numbers are dropped
            ('65537', False, '人間'),      # 16-bit wrap: 65537 reads as 1
            ('32770,3', True, '恋愛'),     # wraps negative: dropped
        ]
        for answer, message, stored in cases:
            with self.subTest(answer=answer):
                r = self.form_run('movies', '3\r' + answer + '\r')
                after = r.stdout.split(sj(CODE_PROMPT + answer + '\n'), 1)[1]
                want = (WRONG if message else '') + movie_form({3: stored})
                self.assertTrue(after.startswith(sj(want)), after[:400])

    def test_code_menu_commands(self):
        self.fill('movies')
        # Return alone: the message, and the criterion entered before is removed.
        r = self.form_run('movies', '3\r1\r3\r\r')
        self.assertContainsBytes(r.stdout, CODE_PROMPT + '\n' + WRONG + movie_form())
        # F keeps the criterion; the form is drawn again.
        r = self.form_run('movies', '3\r1\r3\rF\r')
        self.assertContainsBytes(r.stdout, CODE_PROMPT + 'F\n' + movie_form({3: '人間'}))
        # M leaves for the main menu at once.
        r = self.form_run('movies', '3\rM\r')
        self.assertContainsBytes(r.stdout, CODE_PROMPT + 'M\n\n\n\x1b[2J')
        self.assertNotIn(sj(CODE_PROMPT + 'M\n' + MOVIE_HEADING), r.stdout)
        # H shows the help and asks again without the menu.
        r = self.form_run('movies', '3\rH\r2\r')
        after = r.stdout.split(sj(CODE_PROMPT + 'H\n'), 1)[1]
        self.assertIn(sj(CODE_PROMPT + '2\n' + movie_form({3: '家族'})), after)
        self.assertNotIn(sj('映画のジャンル'), after)

    def test_form_prompt_numbers_and_letters(self):
        self.fill('cooking')
        self.fill('places')
        self.fill('movies')
        # Cooking has four form lines: 7 is wrong, the prompt comes again, no redraw.
        r = self.form_run('cooking', '7\r1\rabc\r')
        self.assertContainsBytes(r.stdout, FORM_PROMPT + '7\n' + WRONG + FORM_PROMPT + '1\n\n\n'
                                 + '検索する料理名を入力して下さい.\n\n料理名 =abc\n')
        self.assertContainsBytes(r.stdout, ' 1. 名称：abc\n 2. 分類：\n 3. ＩＤ：\n 4. MEMO：\n')
        # Places: line 5 asks for the access line and shows it on line 5.
        r = self.form_run('places', '5\r駅から\r')
        self.assertContainsBytes(r.stdout, '検索する交通を入力して下さい.\n\n交通 =駅から\n')
        self.assertContainsBytes(r.stdout, ' 4. 電話：\n 5. 交通：駅から\n 6. 営業：\n')
        # The running-time request ends with a blank: two blanks before the equals sign.
        r = self.form_run('movies', '9\r90\r')
        self.assertContainsBytes(r.stdout, '上映時間 (例 90-120 )  =90\n')
        # G on an empty form comes back to the form without a message, every time.
        r = self.form_run('movies', 'G\r\r')
        self.assertContainsBytes(r.stdout, FORM_PROMPT + 'G\n' + movie_form() + FORM_PROMPT
                                 + '\n' + movie_form() + FORM_PROMPT)
        self.assertNotIn(sj('通常検索中'), r.stdout)
        # F to the database menu.
        r = self.form_run('movies', 'F\r')
        self.assertContainsBytes(r.stdout, FORM_PROMPT + 'F\n\n\n\x1b[2J+---- 映画データベース')

    def test_typed_control_bytes_reach_neither_the_screen_nor_the_capture(self):
        # ESC c (what Alt-c sends on many terminals) would reset the terminal each time the
        # form shows the criterion again: it and every other control byte are ignored as
        # they are typed, and the rest of the answer stays.
        self.fill('movies')
        r = self.form_run('movies', '1\rRE\x1bc\x07\x00\t0\x1b\r\r')
        self.assertContainsBytes(r.stdout, '映画名を入力して下さい.\n\n映画名 =REc0\n')
        self.assertContainsBytes(r.stdout, movie_form({1: 'REc0'}))
        self.assertEqual(serials(r.stdout), ['0000'])  # the criterion REC0, case folded
        for control in [b'\x1bc', b'\x07', b'\x00', b'\t']:
            self.assertNotIn(control, r.stdout)
            self.assertNotIn(control, r.capture)
        self.assertNotIn(b'\x1b', r.capture)

    def test_movie_hits_in_year_order(self):
        years = {0: '1990', 1: '1985', 2: '', 3: '1985', 4: '1990年', 5: '0999', 6: '1970'}
        src = ''.join(record('movies', {0: ('HIT%d' % i) if i != 6 else 'OTHER', 6: y})
                      for i, y in sorted(years.items()))
        self.data.pack('movies', src)
        r = self.form_run('movies', '1\rhit\r\r')
        # 1985 (slots 1, 3 in record order), 1990 (0, 4), then no year (2) and below 1000 (5).
        self.assertEqual(serials(r.stdout), ['0001', '0003', '0000', '0004', '0002', '0005'])

    def test_places_hits_in_record_order(self):
        src = ''.join(record('places', {0: 'P%d' % i, 2: pref})
                      for i, pref in enumerate(['東京', '大阪', '東京', '京都', '東京']))
        self.data.pack('places', src)
        self.data.pack('places', src, first=1)
        r = self.form_run('places', '3\r13\r\r')
        self.assertEqual(serials(r.stdout), ['0000', '0002', '0004', '0100', '0102', '0104'])

    def test_criteria_fold_and_combine(self):
        src = ''.join(record('movies', {0: t, 2: g, 8: m}) for t, g, m in [
            ('A', '人間,恋愛', '95分'),
            ('B', '人間', '100'),
            ('C', '恋愛,人間,家族', '130'),
            ('D', '恋愛', '１１０'),
            ('ｴｲｶﾞ', '青春', '121'),
        ])
        self.data.pack('movies', src)
        cases = [
            # keys after the form, expected serials
            ('9\r９０－１２０\r', ['0001', '0003']),        # full-width range, like 90-120
            ('9\r90-120\r', ['0001', '0003']),
            ('3\r1,3\r', ['0000', '0002']),                 # both names must be on the line
            ('3\r1,3\r9\r130\r', ['0002']),                 # AND across lines
            ('9\r-99\r', []),                              # 95分: the number must end the line
            ('1\rエイガ\r', ['0004']),                       # katakana width folded
            ('1\rｂ\r', ['0001']),                          # case and width folded
        ]
        for keys, want in cases:
            with self.subTest(keys=keys):
                r = self.form_run('movies', keys + '\r')
                self.assertEqual(serials(r.stdout), want)

    def test_memo_criterion_compares_the_memo(self):
        self.data.pack('movies', ''.join(record('movies', {0: 'M%d' % i, 13: 'FREE'})
                                          for i in range(4)), first=1)
        directory = struct.pack('<500h', *([-1, 0] + [-1] * 498))  # file 1 -> block 0
        block = bytearray(6000)
        for slot, memo in [(0, 'NO1'), (2, 'BEST'), (3, 'free')]:
            text = sj(memo)
            block[slot * 60:slot * 60 + len(text)] = text
        self.data.write('MOVIMEMO.VLD', directory + bytes(block))
        # The memo is compared as stored; the criterion is folded (ｂｅｓｔ → BEST).
        r = self.form_run('movies', '14\rno1\r\r')
        self.assertEqual(serials(r.stdout), ['0100'])
        r = self.form_run('movies', '14\rｂｅｓｔ\r\r')
        self.assertEqual(serials(r.stdout), ['0102'])
        # FREE on the first free line (line 13) is not what the memo slot compares.
        r = self.form_run('movies', '14\rFREE\r\r\r')
        self.assertEqual(serials(r.stdout), [])
        # No hits: after a key the form comes back, empty again.
        after = r.stdout.split(sj(EMPTY_RESULT), 1)[1]
        self.assertEqual(after.find(sj(MOVIE_HEADING)), after.find(sj(movie_form())))
        self.assertNotEqual(after.find(sj(movie_form())), -1)

    def test_progress_lines_count_to_each_file(self):
        src = ''.join(record('cooking', {0: 'DISH'}) for _ in range(100))
        for first in (0, 1, 5):
            self.data.pack('cooking', src, first=first)
        r = self.form_run('cooking', '1\rDISH\r\r')
        progress = ''.join('通常検索中  (%d00件)  該当数  (%d件)\r' % (f, h)
                           for f, h in [(1, 100), (2, 200), (6, 300)])
        self.assertContainsBytes(r.stdout, FORM_PROMPT + '\n\n' + progress + '\n')
        self.assertNotIn(sj('通常検索中'), r.capture)
        self.assertContainsBytes(r.capture, (FORM_PROMPT + '\n\n\n').replace('\n', '\r\n'))

    def test_record_missing_lines_reads_on_into_the_next(self):
        # Record 0 ends after one line and its terminator; its line 2 is line 0 of record 1.
        records = [sj('SHORT\r\n--\r\n'), sj(record('cooking', {0: 'NEXTNAME'})).replace(b'\n', b'\r\n')]
        records += [sj(record('cooking', {0: 'R%d' % i})).replace(b'\n', b'\r\n') for i in range(2, 100)]
        self.data.write('COOK0000.VLD', data_file(records))
        r = self.form_run('cooking', '3\rNEXTNAME\r\r')
        self.assertEqual(serials(r.stdout), ['0000'])

    def test_u_shows_the_last_hits_again(self):
        self.data.pack('trivia', ''.join(record('trivia', {0: 'T%d' % i}) for i in range(3)))
        r = self.form_run('trivia', '1\rT1\r\rF\rU\r')
        self.assertEqual(serials(r.stdout), ['0001', '0001'])


if __name__ == '__main__':
    unittest.main()
