"""Expected texts of the main menu and the shell's prompts (UTF-8), shared by the
start-up and main menu tests."""

BANNER = (
    "        ■    ■ ■■■■ ■       ■■■    ■■■  ■■■     \n"
    "        ■    ■ ■       ■       ■    ■ ■    ■ ■    ■   \n"
    "         ■  ■  ■■■   ■       ■    ■ ■    ■ ■■■     \n"
    "          ■■   ■       ■       ■    ■ ■    ■ ■  ■     \n"
    "           ■    ■■■■ ■■■■ ■■■    ■■■  ■    ■   \n")

PROMPT = "番号またはコマンド(M,H,Q)="
WRONG = "\n番号またはコマンドが間違っています.\n\n"
HELP = ("\n  ------------------- VELDOR COMMAND HELP -------------------\n"
        "        M ..... メインメニューを表示します.\n"
        "        H ..... ヘルプ(この画面)を表示します.\n"
        "        Q ..... ＶＥＬＤＯＲを終了します.\n"
        "  -----------------------------------------------------------\n\n")
QUIT = "\n\nＶＥＬＤＯＲを終了します.\n\nよろしいですか (Y,N)="
ERASE = "\x1b[2J"


def menu(counts=(0, 0, 0, 0, 0, 0)):
    """The menu as the capture file holds it (no erase sequence), up to its prompt."""
    c = counts
    return ("\n\n"
            "================================================================\n" + BANNER +
            "----------------------------------------------------------------\n"
            "                 DATABASE SYSTEM Ver1.20 93/02                  \n"
            "                PROGRAMMED BY THE VELDOR PROJECT                \n"
            "================================================================\n\n"
            "       データベース名を選んで下さい.   (括弧内は登録件数)\n\n"
            "        １. 映画 (%5.1d)                ２. 音楽 (%5.1d) \n\n"
            "        ３. 書籍 (%5.1d)                ４. 探訪 (%5.1d) \n\n"
            "        ５. 料理 (%5.1d)                ６. 雑学 (%5.1d) \n\n" % c + PROMPT)


def on_screen(capture_text):
    """The screen's form of menu text: the erase sequence follows the first two line ends."""
    return capture_text.replace("\n\n====", "\n\n" + ERASE + "====")


def crlf(text):
    return text.replace("\n", "\r\n")
