#!/usr/bin/env python3
"""Writes the bundled sample dictionary: data/sample-1.sql and data/sample-2.sql.

The words below are written by hand. Each file holds the groups ko-en (Korean
headwords, English definitions) and en-ko (English headwords, Korean
definitions); some headwords occur in both files with other sources and
definitions, so that lookups over the sample directory merge two databases.

The definitions carry the markup of real dictionary data: tags, character
references, sub-entry headings, item markers, CDATA leftovers, carriage
returns and a few U+FFFD replacement characters. Shared entries (overlap
count above 1) come with their per-source rows in raw_entries.

The output is deterministic. Run from anywhere:
    tools/make_sample.py           # rewrite data/sample-*.sql
    tools/make_sample.py --check   # exit 1 if data/sample-*.sql are stale
"""

import argparse
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SCHEMA = ROOT / "tools" / "schema.sql"
DATA = ROOT / "data"

LANGUAGES = {"ko-en": ("ko", "en"), "en-ko": ("en", "ko")}

LICENSES = {
    "lingoes_ko_en": "CC-BY-SA-4.0",
    "naver_ko_en": "CC-BY-4.0",
    "wiktionary_ko_en": "CC-BY-SA-4.0",
    "openkor_ko_en": "public-domain",
    "lingoes_en_ko": "CC-BY-SA-4.0",
    "naver_en_ko": "CC-BY-4.0",
    "wiktionary_en_ko": "CC-BY-SA-4.0",
    "stardict_en_ko": "GPL-2.0-or-later",
}


class Entry:
    """One row of `entries`; `raws` are its (source, definition) rows of raw_entries."""

    def __init__(self, headword, definition, source, overlap=1, raws=()):
        self.headword = headword
        self.definition = definition
        self.source = source
        self.overlap = overlap
        self.raws = list(raws)


def words(source, block):
    """Entries of one source from lines "headword | definition" ('#' starts a comment line)."""
    out = []
    for line in block.split("\n"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        headword, sep, definition = line.partition(" | ")
        if not sep:
            raise ValueError(f"no ' | ' in line: {line!r}")
        out.append(Entry(headword.strip(), definition.strip(), source))
    return out


def one(headword, source, definition):
    return Entry(headword, definition, source)


def shared(headword, source, definition, *others, overlap=None):
    """A shared entry: its own source's row plus the rows of `others` in raw_entries.

    `overlap` defaults to the number of sources; a larger value stands for
    sources whose rows the data does not carry."""
    raws = [(source, definition), *others]
    return Entry(headword, definition, source, overlap or len(raws), raws)


# ---------------------------------------------------------------------------
# sample-1, ko-en
# ---------------------------------------------------------------------------

KO_EN_1 = [
    shared(
        "사전", "lingoes_ko_en",
        "<b>사전</b> [辭典] a dictionary; a lexicon; a wordbook<br>▷ 영한사전 an English-Korean dictionary "
        "▷ 국어사전 a Korean dictionary ▷ 사전을 찾다 look up (a word) in a dictionary; consult a dictionary "
        "▷ 사전에 없는 말 a word not found in any dictionary",
        ("naver_ko_en", "사전(辭典) dictionary, lexicon. 사전을 찾아보다 to consult a dictionary. "
         "이 단어는 사전에 나와 있지 않다. This word is not in the dictionary."),
        ("wiktionary_ko_en", "dictionary (a reference work listing words, usually in alphabetical order, "
         "with their meanings)"),
    ),
    one("사전", "naver_ko_en",
        "[事前] <b>beforehand</b>; in advance; prior ▷ 사전 준비 advance preparation "
        "▷ 사전에 알리다 let (a person) know in advance; give prior notice"),
    one("사전", "openkor_ko_en",
        "[私錢] <i>(history)</i> privately minted coins \ufffd counterfeit money"),
    shared(
        "가게", "lingoes_ko_en",
        "<b>가게</b> a shop; a store ▷ 가게를 내다 open a shop ▷ 가게를 보다 keep (a) shop; tend the store "
        "▷ 구멍가게 a small corner shop",
        ("naver_ko_en", "shop, store. 동네 가게 a neighborhood store"),
    ),
    one("가다", "lingoes_ko_en",
        "가다1 [동사] 1. to go; to move from one place to another ▷ 학교에 가다 go to school "
        "▷ 집에 가다 go home 2. (of time) to pass ▷ 시간이 빨리 간다. Time flies. "
        "▫가다2 [보조동사] (after -아/-어) to keep on (doing); to go on ▷ 날이 밝아 간다. The day is breaking."),
    shared(
        "물", "lingoes_ko_en",
        "<b>물</b> water ▷ 찬물 cold water ▷ 더운물 hot water ▷ 물을 마시다 drink water "
        "▶ 물 쓰듯 하다 spend (money) like water; squander ♣ cf. 수(水)",
        ("naver_ko_en", "water; (a body of) water; the tide. 물이 들어오다 the tide comes in"),
        ("wiktionary_ko_en", "water"),
        ("openkor_ko_en", "water; liquid; dye (color) ▷ 물이 들다 be dyed; take on a color"),
    ),
    shared(
        "학교", "lingoes_ko_en",
        "<b>학교</b> [學校] a school ▷ 학교에 가다 go to school ▷ 학교를 졸업하다 graduate from school "
        "▷ 초등학교 an elementary school ▷ 중학교 a middle school ▷ 고등학교 a high school",
        overlap=2,
    ),
    shared(
        "먹다", "naver_ko_en",
        "to eat; to have (a meal); to take (medicine) ▷ 밥을 먹다 have a meal ▷ 약을 먹다 take medicine "
        "▶ 마음을 먹다 make up one&#39;s mind ▶ 나이를 먹다 grow older ♣ 높임말: 드시다, 잡수시다",
        ("lingoes_ko_en", "<b>먹다</b> eat; take; have<br/>ᆞ많이 먹어라. Eat a lot.<br/>ᆞ점심 먹었어요? "
         "Have you had lunch?"),
        ("wiktionary_ko_en", "to eat"),
    ),
    shared(
        "사랑", "lingoes_ko_en",
        "<b>사랑</b> love; affection; attachment ▷ 사랑하는 사람 one&#39;s beloved; one&#39;s love "
        "▷ 첫사랑 first love ▷ 짝사랑 one-sided love; unrequited love ▷ 사랑에 빠지다 fall in love (with) "
        "▷ 사랑을 고백하다 declare one&#39;s love ▷ 부모의 사랑 parental love "
        "▷ 조국에 대한 사랑 love for one&#39;s country ▶ 사랑은 눈이 멀다. Love is blind. "
        "▶ 사랑의 매 the rod of love; discipline given out of love "
        "♣ 사랑(舍廊) is a different word: the detached men&#39;s quarters of a traditional Korean house.",
        ("wiktionary_ko_en", "love (strong affection)"),
    ),
    one("하다", "lingoes_ko_en",
        "하다1 [동사] 1. to do; to perform; to carry out ▷ 일을 하다 do (one&#39;s) work "
        "▷ 숙제를 하다 do one&#39;s homework ▷ 운동을 하다 take exercise 2. to play (a game, a sport) "
        "▷ 축구를 하다 play soccer 3. to make; to have; to wear ▷ 결정을 하다 make a decision "
        "▷ 목걸이를 하다 wear a necklace 4. to run (a business); to work as ▷ 장사를 하다 run a business; "
        "be in trade 5. (of a price) to cost ▷ 이 책은 만 원 한다. This book costs ten thousand won. "
        "▫하다2 [보조동사] (after -게, -도록) to make (someone do); to have (something done) "
        "▷ 아이에게 책을 읽게 하다 have the child read a book "
        "▫하다3 [접미사] (forming verbs and adjectives from nouns) ▷ 공부하다 study ▷ 사랑하다 love "
        "▷ 행복하다 be happy"),
    one("보다", "lingoes_ko_en",
        "보다1 [동사] 1. to see; to look at; to watch ▷ 영화를 보다 see a film ▷ 텔레비전을 보다 "
        "watch television 2. to read ▷ 신문을 보다 read the newspaper 3. to take (an examination) "
        "▷ 시험을 보다 sit an examination 4. to look after; to take care of ▷ 아이를 보다 look after a child. "
        "보다2 [보조동사] (after -아/-어) to try (doing) ▷ 먹어 보다 try eating; taste ▷ 입어 보다 try on. "
        "보다3 [부사] more; further ▷ 보다 나은 생활 a better life"),
    one("쓰다", "lingoes_ko_en",
        "쓰다1 [동사] to write ▷ 편지를 쓰다 write a letter ▷ 연필로 쓰다 write in pencil. "
        "쓰다2 [동사] to use; to spend ▷ 돈을 쓰다 spend money. 쓰다3 [동사] to put on, to wear "
        "(a hat, glasses) ▷ 안경을 쓰다 wear glasses. 쓰다4 [형용사] bitter ▷ 약이 쓰다. "
        "The medicine tastes bitter."),
    one("눈", "lingoes_ko_en",
        "눈1 [명사] an eye ▷ 눈을 감다 close one&#39;s eyes ▷ 눈이 나쁘다 have poor eyesight "
        "▫눈2 [명사] snow ▷ 눈이 온다. It is snowing. ▷ 함박눈 large snowflakes ▫눈3 [명사] a bud; a sprout"),
    one("배", "lingoes_ko_en",
        "배1 [명사] the belly; the stomach; the abdomen ▷ 배가 고프다 be hungry "
        "▷ 배가 아프다 have a stomachache ▫배2 [명사] a ship; a boat; a vessel ▷ 배를 타다 board a ship "
        "▫배3 [명사] a pear; a Korean pear ▫ 배4 [倍] double; times; -fold ▷ 두 배 twice; double "
        "▷ 세 배 three times"),
    one("차", "naver_ko_en",
        "차1 [茶] tea ▷ 차를 마시다 drink tea ▷ 녹차 green tea ▷ 차 한잔 하실래요? Would you like a cup of tea? "
        "차2 [車] a car; a vehicle ▷ 차를 타다 get in a car ▷ 차 조심! Watch out for cars! "
        "차3 [差] difference; gap ▷ 나이 차 age difference"),
    one("밤", "lingoes_ko_en",
        "밤1 [명사] night; nighttime ▷ 밤늦게 late at night ▷ 밤을 새우다 stay up all night "
        "▫밤2 [명사] a chestnut ▷ 군밤 roasted chestnuts"),
    one("다리", "lingoes_ko_en",
        "다리1 [명사] a leg; a limb ▫다리2 [명사] a bridge ▷ 다리를 건너다 cross a bridge"),
    one("가족", "lingoes_ko_en",
        "[家族] a family; the members of a household\r\n▷ 가족 사진 a family photo\r\n"
        "▷ 대가족 a large (extended) family\r\n▷ 핵가족 a nuclear family"),
    one("김치", "lingoes_ko_en",
        "<b>김치</b> kimchi; spicy fermented vegetables, usually napa cabbage or radish "
        "▷ 김치를 담그다 make kimchi]]>"),
    one("가격", "lingoes_ko_en",
        "[價格] price; cost ▷ 가격이 비싸다 be expensive&nbsp;▷ 가격을 올리다 raise the price"
        "&nbsp;▷ 가격을 내리다 cut the price"),
    one("일", "lingoes_ko_en",
        "일1 [명사] work; a job; a matter; an affair ▷ 일을 하다 work ▷ 일이 많다 have a lot of work "
        "▫일2 [一] one ▫일3 [日] a day; the sun ▷ 일요일 Sunday"),
    one("의사", "lingoes_ko_en",
        "의사1 [醫師] a doctor; a physician ▫의사2 [意思] intention; mind "
        "▷ 의사 표시 expression of one&#39;s intention"),
    one("산", "lingoes_ko_en", "산1 [山] a mountain; a hill ▷ 산에 오르다 climb a mountain ▫산2 [酸] acid"),
    one("해", "lingoes_ko_en",
        "해1 [명사] the sun ▷ 해가 뜨다 the sun rises ▫해2 [명사] a year ▷ 새해 the new year "
        "▫해3 [害] harm; damage"),
    one("개", "lingoes_ko_en",
        "개1 [명사] a dog ▷ 개를 기르다 keep a dog ▫개2 [個] (counter for things) piece; item "
        "▷ 사과 세 개 three apples"),
    one("사과", "naver_ko_en",
        "사과1 [명사] an apple ▷ 사과 껍질 apple peel ▫사과2 [謝過] an apology ▷ 사과하다 apologize"),
    one("자전", "lingoes_ko_en",
        "자전1 [字典] a character dictionary; a dictionary of Chinese characters "
        "▫자전2 [自轉] rotation (of a celestial body) ▷ 지구의 자전 the rotation of the earth"),
    one("가장", "lingoes_ko_en",
        "가장1 [부사] most; best ▷ 가장 좋아하는 음식 one&#39;s favorite food ▫가장2 [家長] the head of "
        "a family ▫가장3 [假裝] disguise; pretense ▷ 가장 행렬 a costume parade"),
]

KO_EN_1 += words("lingoes_ko_en", """
가방 | <b>가방</b> a bag; a briefcase; a satchel ▷ 책가방 a school bag ▷ 여행 가방 a suitcase
가을 | autumn; fall ▷ 가을 하늘 the autumn sky ▷ 가을이 깊어 간다. Autumn is deepening.
가르치다 | to teach; to instruct; to educate ▷ 영어를 가르치다 teach English ▷ 길을 가르쳐 주다 show (a person) the way
가수 | [歌手] a singer; a vocalist ▷ 인기 가수 a popular singer
가슴 | the chest; the breast; the heart ▷ 가슴이 아프다 have a pain in the chest; be heartbroken ▶ 가슴이 뛰다 one&#39;s heart beats fast
가볍다 | <b>가볍다</b> light (in weight); slight; not serious ▷ 가벼운 가방 a light bag ▷ 가벼운 부상 a slight injury
가지다 | to have; to hold; to own; to possess ▷ 돈을 가지고 있다 have money on one ▷ 관심을 가지다 take an interest (in)
가구 | [家具] furniture; a piece of furniture ▷ 가구를 들여놓다 furnish a room
가끔 | sometimes; now and then; occasionally ▷ 가끔 만나다 see (a person) from time to time
가깝다 | near; close; nearby ▷ 학교가 집에서 가깝다. The school is close to my house. ▷ 가까운 친구 a close friend
가운데 | the middle; the center; among ▷ 방 가운데 in the middle of the room ▷ 그 가운데 among them
공부 | [工夫] study; learning ▷ 공부하다 study ▷ 공부를 잘하다 do well at school
국어사전 | [國語辭典] a Korean dictionary; a dictionary of the Korean language
옥편 | [玉篇] a dictionary of Chinese characters (as used in Korea)
영한사전 | [英韓辭典] an English-Korean dictionary
한영사전 | [韓英辭典] a Korean-English dictionary
백과사전 | [百科事典] an encyclopedia; an encyclopedic dictionary
단어 | [單語] a word; vocabulary ▷ 단어를 외우다 memorize words ▷ 모르는 단어는 사전에서 찾아라. Look up the words you don&#39;t know in the dictionary.
표제어 | [標題語] a headword; an entry word (in a dictionary)
찾다 | to look for; to search for; to find; to look up (a word in a dictionary) ▷ 열쇠를 찾다 look for the key ▷ 사전에서 단어를 찾다 look up a word in a dictionary
마시다 | to drink; to breathe in ▷ 물을 마시다 drink water ▷ 신선한 공기를 마시다 breathe fresh air
집 | <b>집</b> a house; a home; a dwelling ▷ 집에 가다 go home ▷ 집을 짓다 build a house ▷ 집을 보다 look after the house (while others are away)
사람 | a person; a human being; people ▷ 한국 사람 a Korean ▷ 사람이 많다 there are many people
친구 | [親舊] a friend; a companion ▷ 친한 친구 a close friend ▷ 친구를 사귀다 make friends (with)
책 | [冊] a book; a volume ▷ 책을 읽다 read a book ▷ 책을 펴다 open a book
시간 | [時間] time; an hour ▷ 시간이 없다 have no time ▷ 두 시간 two hours ▶ 시간은 돈이다. Time is money.
오늘 | today; this day ▷ 오늘 아침 this morning ▷ 오늘 밤 tonight
내일 | [來日] tomorrow ▷ 내일 아침 tomorrow morning ▷ 내일 봐요. See you tomorrow.
어제 | yesterday ▷ 어제 저녁 yesterday evening
아침 | morning; breakfast ▷ 아침을 먹다 have breakfast ▷ 아침 일찍 early in the morning
점심 | [點心] lunch; noon ▷ 점심을 먹다 have lunch
저녁 | evening; dinner; supper ▷ 저녁을 먹다 have dinner
밥 | cooked rice; a meal ▷ 밥을 짓다 cook rice ▷ 밥을 먹다 have a meal
빵 | bread ▷ 빵 한 조각 a slice of bread ▷ 빵집 a bakery
나라 | a country; a nation; a state ▷ 우리나라 our country; Korea
한국 | [韓國] Korea; the Republic of Korea ▷ 한국 사람 a Korean ▷ 한국 음식 Korean food
한국어 | [韓國語] Korean; the Korean language
영어 | [英語] English; the English language ▷ 영어를 하다 speak English
언어 | [言語] language; speech ▷ 외국 언어 a foreign language
이름 | a name; a given name ▷ 이름이 뭐예요? What is your name?
돈 | money; cash ▷ 돈을 벌다 earn money ▷ 돈을 쓰다 spend money
회사 | [會社] a company; a firm; a corporation ▷ 회사에 다니다 work for a company
병원 | [病院] a hospital; a clinic ▷ 병원에 입원하다 be admitted to (the) hospital
선생님 | <font color="#808080">[先生-]</font> a teacher; <i>(honorific)</i> sir, madam
학생 | [學生] a student; a pupil
도서관 | [圖書館] a library ▷ 도서관에서 책을 빌리다 borrow a book from the library
전화 | [電話] a telephone; a phone call ▷ 전화를 걸다 make a phone call ▷ 전화를 받다 answer the phone
기차 | [汽車] a train ▷ 기차를 타다 take a train
바다 | the sea; the ocean ▷ 바다에서 수영하다 swim in the sea
강 | [江] a river ▷ 강을 건너다 cross a river ▷ 한강 the Han River
하늘 | the sky; the heavens ▷ 푸른 하늘 the blue sky
달 | the moon; a month ▷ 보름달 a full moon ▷ 지난달 last month
별 | a star ▷ 별이 빛나다 the stars twinkle
비 | rain ▷ 비가 오다 it rains ▷ 소나기 a shower
바람 | wind; a breeze; a wish; a hope ▷ 바람이 불다 the wind blows
꽃 | a flower; a blossom ▷ 꽃이 피다 flowers bloom ▷ 꽃다발 a bouquet
나무 | a tree; wood; timber ▷ 나무를 심다 plant a tree
고양이 | a cat ▷ 새끼 고양이 a kitten
아버지 | a father ▷ 아버지와 아들 father &amp; son
어머니 | a mother
아이 | a child; a kid ▷ 아이를 낳다 have a baby
손 | a hand ▷ 손을 씻다 wash one&#39;s hands ▶ 손이 크다 be generous; be open-handed
머리 | the head; the hair; brains ▷ 머리가 아프다 have a headache ▷ 머리를 자르다 have one&#39;s hair cut ▶ 머리가 좋다 be clever
마음 | mind; heart; spirit ▷ 마음이 넓다 be generous ▶ 마음을 먹다 make up one&#39;s mind
행복 | [幸福] happiness; well-being ▷ 행복하다 be happy
꿈 | a dream; a vision ▷ 꿈을 꾸다 have a dream ▷ 꿈이 이루어지다 a dream comes true
좋다 | good; fine; nice ▷ 날씨가 좋다. The weather is fine. ▷ 좋아요. All right; OK.
크다 | big; large; tall ▷ 큰 집 a big house ▷ 키가 크다 be tall
작다 | small; little; short ▷ 작은 가방 a small bag ▷ 키가 작다 be short
오다 | to come; (of rain, snow) to fall ᆞ이리 오세요. Come here. ᆞ비가 온다. It is raining.
자다 | to sleep; to go to bed ▷ 잘 자요. Good night; sleep well.
읽다 | to read ▷ 책을 읽다 read a book ▷ 소리 내어 읽다 read aloud
듣다 | to hear; to listen (to) ▷ 음악을 듣다 listen to music
알다 | to know; to understand; to realize ▷ 잘 알다 know well
살다 | to live; to be alive; to reside ▷ 서울에 살다 live in Seoul
주다 | to give; to present ▷ 선물을 주다 give a present
만나다 | to meet; to see ▷ 친구를 만나다 meet a friend ▷ 만나서 반갑습니다. Nice to meet you.
""")

KO_EN_1 += words("naver_ko_en", """
우유 | [牛乳] milk ▷ 우유 한 잔 a glass of milk
커피 | coffee ▷ 커피를 타다 make coffee ▷ 커피 한 잔 a cup of coffee
음식 | [飮食] food; a meal; a dish ▷ 한국 음식 Korean food ▷ 음식을 만들다 cook
버스 | a bus ▷ 버스를 타다 take a bus ▷ 버스 정류장 a bus stop
대학교 | [大學校] a university; a college ▷ 대학교에 들어가다 enter a university
생각 | thought; an idea; an opinion ▷ 생각하다 think ▷ 좋은 생각 a good idea
""")

KO_EN_1 += words("openkor_ko_en", """
고기 | meat; fish ▷ 고기를 굽다 grill meat ▷ 물고기 a fish
과일 | fruit ▷ 제철 과일 fruit in season
얼굴 | the face; a look ▷ 얼굴이 빨개지다 blush; turn red
""")


# ---------------------------------------------------------------------------
# sample-1, en-ko
# ---------------------------------------------------------------------------

EN_KO_1 = [
    shared(
        "dictionary", "lingoes_en_ko",
        "<b>dictionary</b> [díkʃənèri] <i>n.</i> 사전(辭典), 사서(辭書) ▷ an English-Korean dictionary 영한사전 "
        "▷ consult a dictionary 사전을 찾아보다 ▷ a walking dictionary 살아 있는 사전, 박식한 사람",
        ("stardict_en_ko", "n. 사전; 용어집 (pl. dictionaries)"),
        ("wiktionary_en_ko", "사전 (단어를 일정한 순서로 배열하여 그 뜻과 용법을 풀이한 책)"),
    ),
    one("diction", "lingoes_en_ko", "<i>n.</i> 말씨, 어법; 발음, 발성법 ▷ poetic diction 시어(詩語)"),
    one("dictate", "lingoes_en_ko",
        "<i>v.</i> 받아쓰게 하다, 구술하다; 명령하다, 지시하다 "
        "▷ dictate a letter to a secretary 비서에게 편지를 받아쓰게 하다"),
    one("dictation", "lingoes_en_ko", "n. 받아쓰기, 구술; 명령 ▷ take dictation 받아쓰다"),
    one("dictator", "naver_en_ko", "n. 독재자, 절대 권력자; 구술하는 사람"),
    shared(
        "run", "lingoes_en_ko",
        "<b>run</b> [rʌn] <i>v.</i> (ran, run) 1. 달리다, 뛰다 ▷ run fast 빨리 달리다 "
        "▷ run for the bus 버스를 타려고 뛰다 2. (기계가) 움직이다, 작동하다 ▷ The engine is running. "
        "엔진이 돌아가고 있다. 3. 운영하다, 경영하다 ▷ run a hotel 호텔을 경영하다 4. (물·액체가) 흐르다 "
        "▷ Tears ran down her cheeks. 눈물이 그녀의 뺨을 타고 흘러내렸다. 5. (버스·열차가) 운행하다 "
        "▷ The buses run every ten minutes. 버스는 10분마다 다닌다. 6. 입후보하다, 출마하다 "
        "▷ run for president 대통령에 출마하다<br><i>n.</i> 1. 달리기, 뛰기 ▷ go for a run 달리기하러 가다 "
        "2. (야구) 득점 ▷ a home run 홈런 ▶ in the long run 결국, 긴 안목으로 보면 "
        "▶ run out of &#8230;을 다 써 버리다",
        ("stardict_en_ko", "v. 달리다; 운영하다; 흐르다. n. 달리기; 득점"),
    ),
    one("go", "lingoes_en_ko",
        "<b>go</b> [gou] <i>v.</i> (went, gone) 1. 가다, 떠나다 ▷ go to school 학교에 가다 "
        "▷ go home 집에 가다 ▷ go abroad 외국에 가다 2. (일이) 진행되다 ▷ How&#39;s it going? 어떻게 지내? "
        "3. (어떤 상태가) 되다 ▷ go bad 상하다, 썩다 ▷ go mad 미치다 4. 없어지다, 사라지다 "
        "▷ My headache has gone. 두통이 사라졌다.<br><i>n.</i> 시도, 차례 ▷ have a go 한번 해 보다 "
        "▶ be going to &#8230;할 예정이다 ▶ go on 계속하다 ▶ go out 외출하다; (불이) 꺼지다"),
    shared(
        "water", "lingoes_en_ko",
        "<b>water</b> [wɔ́:tər] <i>n.</i> 물; (pl.) 바다, 수역 ▷ a glass of water 물 한 잔 "
        "▷ drinking water 식수 ▷ hot &amp; cold water 온수와 냉수<br><i>v.</i> 물을 주다 "
        "▷ water the plants 화초에 물을 주다",
        ("naver_en_ko", "물, 수분; 물을 주다"),
    ),
    shared(
        "house", "naver_en_ko",
        "n. 집, 주택, 가옥 ▷ a two-story house 2층집 ▷ move house 이사하다 "
        "▶ the House of Representatives 하원 ♣ home은 가정, 생활의 장소에 중점을 둔 말",
        ("lingoes_en_ko", "<b>house</b> [haus] n. 집, 가옥; (의회의) 의원(議院) \ufffd\ufffd v. 수용하다, "
         "거처를 제공하다"),
        ("stardict_en_ko", "n. 집; 가족; 의회. v. 살 곳을 주다"),
        ("wiktionary_en_ko", "집 (사람이 사는 건물)"),
    ),
    one("lead", "lingoes_en_ko",
        "lead1 [동사] (led, led) 이끌다, 안내하다; (길이) &#8230;에 이르다 ▷ lead the way 앞장서다 "
        "▫lead2 [명사] 납(鉛); 연필심"),
    one("bow", "lingoes_en_ko",
        "bow1 [동사] (고개를 숙여) 절하다, 인사하다. bow2 [명사] 활; 나비매듭, 리본 ▷ bow tie 나비넥타이"),
    one("tear", "lingoes_en_ko",
        "tear1 [명사] 눈물 ▷ burst into tears 울음을 터뜨리다 ▫tear2 [동사] (tore, torn) 찢다, 찢어지다"),
    one("bat", "naver_en_ko", "bat1 [명사] (야구·크리켓의) 배트, 방망이. bat2 [명사] 박쥐"),
    one("light", "lingoes_en_ko",
        "light1 [명사] 빛, 광선; 불, 전등 ▷ turn on the light 불을 켜다 ▫light2 [형용사] 가벼운; (색이) 연한"),
    one("cookie", "lingoes_en_ko", "n. &lt;미&gt; 쿠키, 비스킷 (&lt;영&gt; biscuit) ]]>"),
    one("cafe", "naver_en_ko", "n. 카페, 커피숍; 작은 식당 (= caf\ufffd)"),
    one("bold", "lingoes_en_ko",
        "a. 대담한, 용감한; 뻔뻔스러운; (글자가) 굵은 ▷ bold type 굵은 활자 (HTML: &lt;b&gt;)"),
    one("truck", "lingoes_en_ko", "n. 트럭, 화물 자동차 (&lt;영&gt; lorry) v. 트럭으로 나르다"),
    one("well", "lingoes_en_ko",
        "well1 [부사] 잘, 훌륭하게; 충분히\r\n▷ She sings well. 그녀는 노래를 잘한다.\r\n"
        "well2 [명사] 우물; 샘"),
    one("drink", "lingoes_en_ko",
        "<i>v.</i> (drank, drunk) 마시다; 술을 마시다 ▷ drink water 물을 마시다<BR><i>n.</i> 음료; 술 "
        "▷ soft drinks 청량음료"),
    one("eat", "lingoes_en_ko",
        "<b>eat</b> <i>v.</i> (ate, eaten) 먹다; 식사하다 ▷ eat breakfast 아침을 먹다 ▷ eat out 외식하다"),
    one("English", "lingoes_en_ko",
        "<b>English</b> a. 영국의; 영어의<br />n. 영어; (the ~) 영국 사람들 ▷ speak English 영어를 하다 "
        "▷ in plain English 쉬운 말로"),
]

EN_KO_1 += words("lingoes_en_ko", """
apple | <b>apple</b> n. 사과; 사과나무 ▶ the apple of one&#39;s eye 눈에 넣어도 아프지 않은 사람, 매우 소중한 것
bag | n. 가방, 자루, 봉지 ▷ a paper bag 종이봉투
bird | n. 새 ▶ Birds of a feather flock together. 유유상종.
black | a. 검은, 검정의; 어두운 n. 검정, 검은색
blue | a. 파란, 푸른; &lt;구어&gt; 우울한 n. 파랑, 청색
boy | n. 소년, 남자아이
bread | n. 빵; 양식, 생계 ▷ bread &amp; butter 버터 바른 빵; 생계 수단
brother | n. 형제; 형, 오빠, 남동생
buy | v. (bought, bought) 사다, 구입하다 ▷ buy a ticket 표를 사다
cat | n. 고양이 ▶ rain cats and dogs 비가 억수같이 쏟아지다
child | n. (pl. children) 아이, 어린이; 자식
city | n. 도시, 시 ▷ a big city 대도시
cold | a. 추운, 차가운; 냉정한<br>n. 추위; 감기 ▷ catch a cold 감기에 걸리다
come | v. (came, come) 오다; 도착하다 ▷ come home 귀가하다 ▷ Come here. 이리 와.
computer | n. 컴퓨터, 전자계산기
country | n. 나라, 국가; (the ~) 시골, 전원
day | n. 낮; 하루, 날 ▷ day and night 밤낮으로 ▷ every day 매일
dog | n. 개 ▷ walk the dog 개를 산책시키다
door | n. 문, 출입구 ▷ knock on the door 문을 두드리다
Korea | n. 한국 ▷ the Republic of Korea 대한민국 ▷ South Korea 남한
Korean | a. 한국의; 한국 사람의; 한국어의 n. 한국 사람; 한국어 ▷ a Korean-English dictionary 한영사전
father | n. 아버지; (F~) 하느님; 신부
mother | n. 어머니 ▷ mother tongue 모국어
friend | n. 친구, 벗 ▶ A friend in need is a friend indeed. 어려울 때 친구가 진정한 친구다.
give | v. (gave, given) 주다; 제공하다 ▷ give a present 선물을 주다
good | a. (better, best) 좋은, 훌륭한; 착한 ᆞ Good morning. 안녕하세요(아침 인사). ᆞ He is a good student. 그는 착실한 학생이다.
happy | a. 행복한, 기쁜 ▷ Happy birthday! 생일 축하해!
hand | n. 손; 도움; (시계의) 바늘 ▷ shake hands 악수하다 ▶ on the other hand 다른 한편으로는
head | n. 머리; 우두머리 v. 이끌다; &#8230;로 향하다
know | v. (knew, known) 알다, 알고 있다 ▷ I don&#39;t know. 모르겠어요.
language | n. 언어, 말 ▷ a foreign language 외국어 ▷ body language 몸짓 언어
library | n. 도서관; 장서 ▷ a public library 공공 도서관
make | v. (made, made) 만들다; &#8230;하게 하다 ▷ make a cake 케이크를 만들다 ▷ make friends 친구를 사귀다
money | n. 돈, 금전 ▶ Time is money. 시간은 돈이다.
morning | n. 아침, 오전 ▷ in the morning 아침에
name | n. 이름&nbsp;&nbsp;v. 이름을 붙이다 ▷ What&#39;s your name? 이름이 뭐예요?
night | n. 밤 ▷ at night 밤에 ▷ Good night. 잘 자요.
read | v. (read, read) 읽다; 독서하다 ▷ read a book 책을 읽다 ▷ read aloud 소리 내어 읽다
red | a. 빨간, 붉은 n. 빨강, 빨간색
river | n. 강 ▷ the Han River 한강
say | v. (said, said) 말하다 ▷ say hello 인사하다
sea | n. 바다 ▷ by sea 배로, 해로로
see | v. (saw, seen) 보다; 만나다; 알다 ▷ I see. 알겠어요. ▷ See you later. 나중에 봐요.
sky | n. 하늘 ▷ a clear sky 맑은 하늘
sleep | v. (slept, slept) 자다 n. 잠, 수면 ▷ go to sleep 잠들다
student | n. 학생 ▷ a college student 대학생
sun | n. 해, 태양; 햇빛
teacher | n. 선생님, 교사 ▷ an English teacher 영어 선생님
time | n. 시간; 때; &#8230;번 ▷ What time is it? 몇 시예요? ▷ three times 세 번
tree | n. 나무 ▷ a pine tree 소나무
walk | v. 걷다; 산책하다 n. 걷기, 산책 ▷ take a walk 산책하다
white | a. 흰, 하얀 n. 흰색
woman | n. (pl. women) 여자, 여성
write | v. (wrote, written) 쓰다; 편지를 쓰다 ▷ write a letter 편지를 쓰다
year | n. 해, 년; 나이 ▷ this year 올해 ▷ ten years old 열 살
book | <b>book</b> n. 책, 서적 v. 예약하다 ▷ book a table 자리를 예약하다
word | n. 단어, 낱말; 말; 약속 ▷ in a word 한마디로 ▷ keep one&#39;s word 약속을 지키다
home | n. 집, 가정; 고향 ▷ at home 집에서; 편안하게 ad. 집으로 ▷ go home 집에 가다
vocabulary | n. 어휘, 용어; 어휘 목록 ▷ a large vocabulary 풍부한 어휘
lexicon | n. (특정 언어·분야의) 어휘; 사전 (특히 그리스어·라틴어 등의)
glossary | n. (책 끝의) 용어 풀이, 용어집, 소사전
thesaurus | n. 유의어 사전, 분류 어휘 사전
encyclopedia | n. 백과사전 ▷ an online encyclopedia 온라인 백과사전
translate | v. 번역하다, 옮기다 ▷ translate English into Korean 영어를 한국어로 번역하다
meaning | n. 뜻, 의미 ▷ the meaning of a word 단어의 뜻
""")

EN_KO_1 += words("naver_en_ko", """
quick | a. 빠른, 신속한 ad. 빨리
slow | a. 느린; (시계가) 늦은 ▷ My watch is five minutes slow. 내 시계는 5분 늦다.
spring | n. 봄; 샘; 용수철 v. 뛰어오르다
summer | n. 여름 ▷ summer vacation 여름 방학
winter | n. 겨울 ▷ in winter 겨울에
autumn | n. 가을 (&lt;미&gt; fall)
phone | n. 전화, 전화기 ▷ answer the phone 전화를 받다 v. 전화하다
""")


# ---------------------------------------------------------------------------
# sample-2, ko-en
# ---------------------------------------------------------------------------

KO_EN_2 = [
    shared(
        "사전", "wiktionary_ko_en",
        "dictionary; a book listing the words of a language with their meanings &#8212; see also "
        "&quot;백과사전&quot; (encyclopedia)",
        ("lingoes_ko_en", "<b>사전</b> [辭典] dictionary \ufffd lexicon"),
    ),
    one("사전", "openkor_ko_en",
        "[事典] an encyclopedia; a reference book of things (as opposed to words) ▷ 백과사전 an encyclopedia"),
    one("가", "openkor_ko_en",
        "가1 [명사] the edge; the side; the brink ▷ 길가 the roadside ▷ 강가 the riverside "
        "▫가2 [可] right; approval ▷ 가부 yes or no ▫가3 [조사] (subject marker after a vowel) "
        "▷ 비가 온다. It is raining."),
    one("가다", "wiktionary_ko_en",
        "to go; to leave; to travel to<br />(auxiliary, after -아/-어) to keep doing; to become gradually"),
    shared(
        "한국어", "openkor_ko_en",
        "[韓國語] the Korean language; Korean ▷ 한국어를 배우다 learn Korean "
        "▷ 한국어 사전 a Korean dictionary",
        ("lingoes_ko_en", "<b>한국어</b> Korean (language)"),
        ("wiktionary_ko_en", "Korean (the language of Korea)"),
    ),
    shared(
        "김치", "wiktionary_ko_en",
        "kimchi (a traditional Korean dish of fermented vegetables seasoned with chili pepper, garlic and salt)",
        ("naver_ko_en", "kimchi; pickled napa cabbage ▷ 배추김치 napa-cabbage kimchi "
         "▷ 깍두기 cubed radish kimchi"),
    ),
    one("말", "wiktionary_ko_en",
        "말1 [명사] a horse. 말2 [명사] words; speech; language ▷ 말을 하다 speak; talk. "
        "말3 [명사] the end (of a period) ▷ 이달 말 the end of this month"),
    one("있다", "wiktionary_ko_en",
        "있다1 [동사] 1. to be; to exist; there is/are ▷ 책상 위에 책이 있다. There is a book on the desk. "
        "2. to stay; to remain ▷ 집에 있다 stay at home 3. to have; to own ▷ 나는 차가 있다. I have a car. "
        "4. (of an event) to take place ▷ 내일 회의가 있다. There is a meeting tomorrow. "
        "▫있다2 [보조동사] (after -고) to be (doing) ▷ 비가 오고 있다. It is raining. "
        "▷ 책을 읽고 있다 be reading a book ♣ 높임말: 계시다 (of persons), 있으시다 (of things belonging "
        "to a respected person) ♣ 반대말: 없다"),
    one("물", "wiktionary_ko_en", "water (H<sub>2</sub>O) ▷ 물 한 잔 a glass of water"),
    one("학교", "openkor_ko_en", "school; an educational institution<br>▷ 학교 친구 a schoolmate"),
    one("먹다", "wiktionary_ko_en",
        "to eat; to consume (food) &#8212; &lt;구어&gt; to be scolded (욕을 먹다); "
        "to take (a bribe, 뇌물을 먹다)"),
    one("사랑", "wiktionary_ko_en",
        "love; <i>(dated)</i> the men&#39;s quarters of a traditional house (사랑방)"),
    one("한글", "openkor_ko_en",
        "Hangeul, the Korean alphabet, created in 1443 under King Sejong \ufffd promulgated in 1446 "
        "▷ 한글날 Hangeul Day (9 October)"),
    one("뜻", "wiktionary_ko_en",
        "meaning; sense; intention; will\r\n▷ 이 단어의 뜻이 뭐예요? What does this word mean?\r\n"
        "▷ 뜻을 이루다 achieve one&#39;s aim"),
    one("노래", "naver_ko_en",
        "a song; singing ▷ 노래를 부르다 sing a song ▷ 노래방 a karaoke room]]>"),
    one("번역", "wiktionary_ko_en",
        "[飜譯] translation ▷ 번역하다 translate ▷ 영어를 한국어로 번역하다 translate English into Korean "
        "▷ 기계 번역 machine translation"),
]

KO_EN_2 += words("wiktionary_ko_en", """
가게 | shop, store; a small business
가난 | poverty; want ▷ 가난하다 be poor ▷ 가난한 사람들 the poor
가능 | [可能] possibility ▷ 가능하다 be possible ▷ 가능한 한 빨리 as soon as possible
가득 | full; to the brim ▷ 물을 가득 채우다 fill (a cup) to the brim with water
가로 | width; breadth; the horizontal ▷ 가로와 세로 width and length
가위 | scissors; shears ▷ 가위바위보 rock-paper-scissors
가루 | powder; flour ▷ 밀가루 wheat flour ▷ 고춧가루 red pepper powder
가까이 | near; close by; nearly ▷ 가까이 오다 come near
가져가다 | to take (something) away ▷ 우산을 가져가세요. Take an umbrella with you.
가져오다 | to bring; to fetch
가치 | [價値] value; worth ▷ 가치가 있다 be worth (it); be of value
책 | book; volume (also a counter for books)
친구 | friend, buddy; <i>(addressing a peer)</i> pal
밥 | cooked rice; a meal; food ▷ 밥 먹었어요? Have you eaten? (a common greeting)
하늘 | sky; heaven
바다 | sea, ocean
사람 | person, human; people (counter: 명)
시간 | time; hour; period; class (a school period)
공부 | study, learning
단어 | word; vocabulary item
나 | I; me (informal) ▷ 나와 너 you and I
너 | you (informal, to a friend or a younger person)
우리 | we; us; our ▷ 우리 집 our house; my home
이것 | this; this thing
그것 | that; it
무엇 | what ▷ 이것은 무엇입니까? What is this?
누구 | who; someone ▷ 누구세요? Who is it?
어디 | where; somewhere ▷ 어디 가요? Where are you going?
언제 | when; sometime
왜 | why ▷ 왜 늦었어요? Why were you late?
어떻게 | how ▷ 어떻게 지내세요? How are you doing?
네 | yes (polite) ▷ 네, 알겠습니다. Yes, I see.
아니요 | no (polite)
안녕 | hello; hi; goodbye (informal) ▷ 안녕하세요? Hello; how are you?
감사 | [感謝] thanks; gratitude ᆞ감사합니다. Thank you. ᆞ도와주셔서 감사합니다. Thank you for your help.
미안 | [未安] sorry ▷ 미안합니다. I am sorry.
눈물 | tears ▷ 눈물을 흘리다 shed tears
웃다 | to laugh; to smile ▷ 크게 웃다 laugh aloud
울다 | to cry; to weep; (of birds) to sing
걷다 | to walk ▷ 걸어서 가다 go on foot
뛰다 | to run; to jump
앉다 | to sit (down) ▷ 의자에 앉다 sit on a chair
서다 | to stand; to stop ▷ 차가 섰다. The car stopped.
열다 | to open ▷ 문을 열다 open the door
닫다 | to close; to shut ▷ 창문을 닫다 close the window
사다 | to buy; to purchase ▷ 책을 사다 buy a book
팔다 | to sell ▷ 집을 팔다 sell a house
빠르다 | fast; quick; early ▷ 시간이 빠르다. Time flies.
느리다 | slow ▷ 걸음이 느리다 walk slowly
덥다 | hot (of the weather) ▷ 오늘은 덥다. It is hot today.
춥다 | cold (of the weather) ▷ 겨울은 춥다. Winter is cold.
봄 | spring (the season)
여름 | summer ▷ 여름 방학 the summer vacation
겨울 | winter ▷ 겨울 방학 the winter vacation
색 | [色] color; colour ▷ 무슨 색을 좋아해요? What color do you like?
빨간색 | red; the color red
파란색 | blue; the color blue
영화 | [映畫] a film; a movie ▷ 영화를 보다 see a movie
음악 | [音樂] music ▷ 음악을 듣다 listen to music
여행 | [旅行] a trip; travel; a journey ▷ 여행을 가다 go on a trip
지하철 | [地下鐵] a subway; an underground railway
비행기 | [飛行機] an airplane; an aircraft ▷ 비행기를 타다 take a plane
공항 | [空港] an airport
서울 | Seoul (the capital of the Republic of Korea)
컴퓨터 | a computer
인터넷 | the Internet
발음 | [發音] pronunciation ▷ 발음이 좋다 have good pronunciation
문법 | [文法] grammar
문장 | [文章] a sentence; writing
글 | writing; a text; letters ▷ 글을 쓰다 write
어휘 | [語彙] vocabulary; lexicon ▷ 어휘력 one&#39;s vocabulary
""")

KO_EN_2 += words("openkor_ko_en", """
집 | house; home; household; case, box ▷ 안경집 a glasses case
사전편찬 | [辭典編纂] lexicography; the compiling of a dictionary
""")


# ---------------------------------------------------------------------------
# sample-2, en-ko
# ---------------------------------------------------------------------------

EN_KO_2 = [
    shared(
        "dict", "stardict_en_ko",
        "<b>dict.</b> (abbr.) = dictionary 사전; dictation 받아쓰기; dictator 독재자",
        ("wiktionary_en_ko", "(computing) dict &#8212; 사전형 자료 구조 (키와 값의 쌍을 저장하는 자료형)"),
    ),
    one("dictionary", "stardict_en_ko", "n. 사전, 사서(辭書); (컴퓨터) 키와 값을 짝지어 저장하는 자료 구조"),
    one("dictum", "stardict_en_ko", "n. (pl. dicta, dictums) 격언, 금언; (권위자의) 공식 견해"),
    shared(
        "school", "stardict_en_ko",
        "n. 학교; 수업; 학파; (물고기의) 떼 ▷ go to school 학교에 다니다 ▷ after school 방과 후에 "
        "▷ a school of fish 물고기 떼",
        ("lingoes_en_ko", "<b>school</b> [sku:l] n. 학교"),
    ),
    shared(
        "love", "wiktionary_en_ko",
        "사랑 ▷ to fall in love 사랑에 빠지다<br>(tennis) 영점, 무득점",
        ("stardict_en_ko", "n. 사랑, 애정; 연인 v. 사랑하다, 매우 좋아하다"),
        ("naver_en_ko", "n. 사랑; 애호 v. 사랑하다 ▷ I love you. 사랑해. ▷ love at first sight 첫눈에 반함"),
    ),
    one("set", "stardict_en_ko",
        "<b>set</b> v. (set, set) 1. 두다, 놓다 ▷ set a vase on the table 꽃병을 탁자 위에 놓다 "
        "2. (시계·기계를) 맞추다 ▷ set the alarm for six 자명종을 6시에 맞추다 3. (규칙·기준을) 정하다 "
        "▷ set a date 날짜를 정하다 ▷ set a record 기록을 세우다 4. (해·달이) 지다 ▷ The sun sets in the "
        "west. 해는 서쪽으로 진다. 5. (상을) 차리다 ▷ set the table 식탁을 차리다<br>n. 한 벌, 한 세트; "
        "(텔레비전) 수상기; (테니스) 세트 ▷ a set of dishes 식기 한 벌<br>a. 정해진, 고정된 "
        "▷ a set menu 정식 ▶ set off 출발하다 ▶ set up 세우다, 설립하다"),
    one("bank", "stardict_en_ko",
        "bank1 [명사] 은행 ▷ bank account 은행 계좌 ▫bank2 [명사] 둑, 제방; 강기슭"),
    one("fair", "wiktionary_en_ko",
        "fair1 [형용사] 공정한, 공평한; (피부가) 흰; (날씨가) 맑은. fair2 [명사] 박람회, 품평회; 장(場)"),
    one("resume", "stardict_en_ko",
        "resume1 [동사] 다시 시작하다, 재개하다 ▫resume2 [명사] (= r\ufffdsum\ufffd) 이력서; 요약"),
    one("naive", "stardict_en_ko", "a. 순진한, 천진난만한; 속기 쉬운 (= na\ufffdve)"),
    one("pizza", "stardict_en_ko", "n. 피자]]&gt;"),
    one("family", "stardict_en_ko",
        "n. 가족, 가정; 식구; 일가\r\n▷ a family of five 다섯 식구\r\n▷ family name 성(姓)"),
    one("color", "wiktionary_en_ko",
        "n. 색, 색깔, 빛깔 (&lt;영&gt; colour) ▷ What color is it? 무슨 색이에요?"),
    one("quote", "wiktionary_en_ko",
        "v. 인용하다 n. 인용문; 따옴표(&quot; &quot;) ▷ in quotes 따옴표 안에"),
    one("and", "wiktionary_en_ko", "conj. 그리고, &#8230;와/과 (기호: &amp;) ▷ you and I 너와 나"),
    one("arrow", "stardict_en_ko", "n. 화살; 화살표(&#x2192;)"),
    one("dot", "stardict_en_ko", "n. 점; 작은 점 ▷ middle dot 가운뎃점(&#183;)"),
]

EN_KO_2 += words("stardict_en_ko", """
run | v. 달리다, 뛰다; 운영하다; 흐르다; 작동하다 n. 달리기; 득점; 연속
go | v. 가다; 되다; 진행되다 n. 시도, 차례; 바둑
house | n. 집; 의회 v. 수용하다
home | n. 집, 가정 ad. 집에, 집으로
book | n. 책; 장부 v. 예약하다
word | <span class="pos">n.</span>&nbsp;낱말, 단어; 소식; 약속
language | n. 언어; 말씨; (컴퓨터) 프로그래밍 언어
Korea | n. 한국, 대한민국
light | n. 빛; 등불 a. 밝은; 가벼운 v. 불을 켜다
eat | v. 먹다
read | v. 읽다; (계기가) 가리키다
write | v. 쓰다, 저술하다
friend | n. 친구; 후원자
time | n. 시간, 때; 시대; 횟수
airport | n. 공항
answer | n. 대답, 답 v. 대답하다 ▷ answer the phone 전화를 받다
ask | v. 묻다; 부탁하다 ▷ ask a question 질문하다
beautiful | a. 아름다운, 예쁜
big | a. 큰; 중요한
car | n. 자동차, 차 ▷ by car 차로
chair | n. 의자
close | v. 닫다 a. 가까운
coffee | n. 커피 ▷ a cup of coffee 커피 한 잔
dream | n. 꿈 v. 꿈꾸다
easy | a. 쉬운
fast | a. 빠른 ad. 빨리; 단단히
fire | n. 불; 화재 ▷ Fire! 불이야!
fish | n. (pl. fish, fishes) 물고기, 생선 v. 낚시하다
flower | n. 꽃
food | n. 음식, 식품
hospital | n. 병원
hot | a. 뜨거운, 더운; 매운
kimchi | n. 김치 (한국의 전통 발효 음식)
learn | v. 배우다, 익히다 ▷ learn Korean 한국어를 배우다
letter | n. 편지; 글자, 문자
milk | n. 우유
moon | n. 달
mountain | n. 산
music | n. 음악
new | a. 새로운
open | v. 열다 a. 열린
people | n. 사람들; 국민, 민족
rain | n. 비 v. 비가 오다
rice | n. 쌀; 밥; 벼
sad | a. 슬픈
Seoul | n. 서울 (대한민국의 수도)
shop | n. 가게, 상점 v. 물건을 사다, 쇼핑하다 ▷ a flower shop 꽃가게
store | n. &lt;미&gt; 가게, 상점; 저장 v. 저장하다
snow | n. 눈 v. 눈이 오다
song | n. 노래
speak | v. 말하다, 이야기하다 ▷ speak Korean 한국어를 하다
study | v. 공부하다 n. 공부; 연구; 서재
tea | n. 차 ▷ green tea 녹차
today | n. 오늘 ad. 오늘, 요즈음
tomorrow | n. 내일
train | n. 기차, 열차 v. 훈련하다
travel | v. 여행하다 n. 여행
understand | v. 이해하다, 알다
weather | n. 날씨, 기상
yesterday | n. 어제
""")

EN_KO_2 += words("wiktionary_en_ko", """
water | 물 (H<sub>2</sub>O)
bank | 은행
""")

FILES = {
    "sample-1": {"ko-en": KO_EN_1, "en-ko": EN_KO_1},
    "sample-2": {"ko-en": KO_EN_2, "en-ko": EN_KO_2},
}


# ---------------------------------------------------------------------------
# SQL output
# ---------------------------------------------------------------------------

def sql_text(s):
    """An SQL expression for s: a quoted literal, control characters spliced in with char()."""
    parts, run, controls = [], [], []

    def flush():
        if run:
            parts.append("'" + "".join(run).replace("'", "''") + "'")
            run.clear()
        if controls:
            parts.append("char(" + ",".join(str(ord(c)) for c in controls) + ")")
            controls.clear()

    for ch in s:
        if ord(ch) < 0x20:
            if run:
                flush()
            controls.append(ch)
        else:
            if controls:
                flush()
            run.append(ch)
    flush()
    return " || ".join(parts) if parts else "''"


def normalized(group, headword):
    return headword.lower() if LANGUAGES[group][0] == "en" else headword


def check(name, group, entries):
    """Invariants of the data; a failure is a mistake in the word lists above."""
    keys = set()
    for e in entries:
        where = f"{name} {group} {e.headword!r}"
        assert e.headword == e.headword.strip() and e.headword, where
        assert e.definition.strip(), where
        assert e.source in LICENSES and e.source.endswith(group.replace("-", "_")), where
        assert e.overlap >= max(1, len(e.raws)), where
        assert (e.overlap > 1) == bool(e.raws), where
        assert all(src in LICENSES and text.strip() for src, text in e.raws), where
        if e.raws:
            # raw_entries rows are keyed by headword: one shared entry per headword and file.
            key = normalized(group, e.headword)
            assert key not in keys, where
            keys.add(key)


def render(name):
    out = [
        f"-- The sample dictionary {name}, written by tools/make_sample.py: edit the script, not this file.",
        SCHEMA.read_text(encoding="utf-8").rstrip("\n"),
        "",
        "BEGIN;",
    ]
    raws = []
    for group, entries in FILES[name].items():
        check(name, group, entries)
        src_lang, dst_lang = LANGUAGES[group]
        out.append(f"-- {group}")
        for e in entries:
            norm = normalized(group, e.headword)
            values = [group, src_lang, dst_lang, norm, e.headword, e.definition, e.source, LICENSES[e.source]]
            out.append(
                "INSERT INTO entries(dictionary_group_id, source_language, target_language, normalized_headword, "
                "headword, definition_text, source_dict, license_tag, overlap_count) VALUES("
                + ", ".join(sql_text(v) for v in values) + f", {e.overlap});")
            for source, text in e.raws:
                values = [group, src_lang, dst_lang, norm, source, text]
                raws.append(
                    "INSERT INTO raw_entries(dictionary_group_id, source_language, target_language, "
                    "normalized_headword, source_dict, definition_text, bad_char_count, definition_len) VALUES("
                    + ", ".join(sql_text(v) for v in values) + f", {text.count(chr(0xFFFD))}, {len(text)});")
    out.append("-- per-source definitions of the shared entries")
    out += raws
    out += [
        "COMMIT;",
        "",
        "INSERT INTO entries_fts(entries_fts) VALUES('rebuild');",
        "ANALYZE;",
        "",
    ]
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true", help="only check that data/sample-*.sql are current")
    args = parser.parse_args()
    stale = []
    for name in FILES:
        path = DATA / f"{name}.sql"
        text = render(name)
        if args.check:
            if not path.exists() or path.read_text(encoding="utf-8") != text:
                stale.append(str(path.relative_to(ROOT)))
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8", newline="\n")
            print(f"wrote {path.relative_to(ROOT)}")
    if stale:
        print("stale, run tools/make_sample.py: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
