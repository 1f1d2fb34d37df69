#!/usr/bin/env python3
"""Writes the built-in default questions and category pictures (resources/Quiz/) and the sample
content that quizbingo-content serves (samples/content/), from the text tables in this file.

The output depends on nothing but this file: running it twice gives the same bytes. Pictures are
small PNGs drawn here (flat colours, a 5x7 pixel font), written with zlib and struct only. The
spoken-comment bundles are the one exception: their clips are spoken by espeak-ng (Debian package
espeak-ng), and without it they are left as committed.

    scripts/gen-content.py           write every file
    scripts/gen-content.py --check   exit 1 when a written file differs from what would be written
"""
import json
import struct
import sys
import zlib
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BASE = "{{BASE_URL}}"  # the content server puts its own base address here when it serves a file
GAME = "Pelv-Tarnvale"

# --------------------------------------------------------------------------------------------
# Text tables

LANGS = ("en", "ar", "bg", "ro", "ru")


def T(en, ar, bg, ro, ru):
    return {"en": en, "ar": ar, "bg": bg, "ro": ro, "ru": ru}


def same(text):
    return {lang: text for lang in LANGS}


CATEGORIES = {
    "animals": dict(
        label="ANIMALS", colour=(46, 139, 87),
        names=T("Animals", "حيوانات", "Животни", "Animale", "Животные"),
        descs=T("Creatures of land, sea and air.", "مخلوقات البر والبحر والجو.",
                "Същества от сушата, морето и въздуха.", "Viețuitoare de pe uscat, din apă și din aer.",
                "Обитатели суши, моря и неба.")),
    "space": dict(
        label="SPACE", colour=(48, 63, 159),
        names=T("Space", "الفضاء", "Космос", "Spațiu", "Космос"),
        descs=T("Planets, stars and the people who visit them.", "الكواكب والنجوم ومن يزورها.",
                "Планети, звезди и хората, които ги посещават.", "Planete, stele și oamenii care le vizitează.",
                "Планеты, звёзды и люди, которые к ним летают.")),
    "geography": dict(
        label="WORLD", colour=(191, 120, 36),
        names=T("Geography", "الجغرافيا", "География", "Geografie", "География"),
        descs=T("Oceans, rivers, mountains and capitals.", "المحيطات والأنهار والجبال والعواصم.",
                "Океани, реки, планини и столици.", "Oceane, râuri, munți și capitale.",
                "Океаны, реки, горы и столицы.")),
    "general": dict(
        label="GENERAL", colour=(142, 36, 170),
        names=T("General Knowledge", "معلومات عامة", "Обща култура", "Cultură generală", "Общие знания"),
        descs=T("A little of everything.", "قليل من كل شيء.", "По малко от всичко.", "Câte puțin din toate.",
                "Всего понемногу.")),
    "food": dict(
        label="FOOD", colour=(211, 47, 47),
        names=T("Food", "الطعام", "Храна", "Mâncare", "Еда"),
        descs=T("What we cook and eat.", "ما نطبخه ونأكله.", "Какво готвим и ядем.", "Ce gătim și ce mâncăm.",
                "Что мы готовим и едим.")),
    "sport": dict(
        label="SPORT", colour=(0, 137, 123),
        names=T("Sport", "الرياضة", "Спорт", "Sport", "Спорт"),
        descs=T("Games, teams and records.", "الألعاب والفرق والأرقام القياسية.", "Игри, отбори и рекорди.",
                "Jocuri, echipe și recorduri.", "Игры, команды и рекорды.")),
    "music": dict(
        label="MUSIC", colour=(194, 24, 91),
        names=T("Music", "الموسيقى", "Музика", "Muzică", "Музыка"),
        descs=T("Instruments, notes and orchestras.", "الآلات والنوتات والأوركسترات.",
                "Инструменти, ноти и оркестри.", "Instrumente, note și orchestre.",
                "Инструменты, ноты и оркестры.")),
    "inventions": dict(
        label="IDEAS", colour=(69, 90, 100),
        names=T("Inventions", "الاختراعات", "Изобретения", "Invenții", "Изобретения"),
        descs=T("Clever machines and who made them.", "آلات ذكية ومن صنعها.", "Умни машини и техните създатели.",
                "Mașini ingenioase și creatorii lor.", "Умные машины и их создатели.")),
}

# Each question: (text, answers); the first answer is the right one (its place is moved below).
QUESTIONS_DISCOVERY = {
    "animals": [
        (T("Which animal is the largest on Earth?", "ما هو أكبر حيوان على الأرض؟",
           "Кое е най-голямото животно на Земята?", "Care este cel mai mare animal de pe Pământ?",
           "Какое животное самое большое на Земле?"),
         [T("Blue whale", "الحوت الأزرق", "Синият кит", "Balena albastră", "Синий кит"),
          T("African elephant", "الفيل الأفريقي", "Африканският слон", "Elefantul african", "Африканский слон"),
          T("Giraffe", "الزرافة", "Жирафът", "Girafa", "Жираф"),
          T("Polar bear", "الدب القطبي", "Бялата мечка", "Ursul polar", "Белый медведь")]),
        (T("How many legs does a spider have?", "كم عدد أرجل العنكبوت؟", "Колко крака има паякът?",
           "Câte picioare are un păianjen?", "Сколько ног у паука?"),
         ["8", "6", "10", "12"]),
        (T("Which bird cannot fly?", "أي طائر لا يستطيع الطيران؟", "Коя птица не може да лети?",
           "Ce pasăre nu poate zbura?", "Какая птица не умеет летать?"),
         [T("Penguin", "البطريق", "Пингвинът", "Pinguinul", "Пингвин"),
          T("Eagle", "النسر", "Орелът", "Vulturul", "Орёл"),
          T("Sparrow", "العصفور", "Врабчето", "Vrabia", "Воробей"),
          T("Owl", "البومة", "Бухалът", "Bufnița", "Сова")]),
        (T("What do bees make?", "ماذا يصنع النحل؟", "Какво правят пчелите?", "Ce produc albinele?",
           "Что делают пчёлы?"),
         [T("Honey", "العسل", "Мед", "Miere", "Мёд"),
          T("Milk", "الحليب", "Мляко", "Lapte", "Молоко"),
          T("Silk", "الحرير", "Коприна", "Mătase", "Шёлк"),
          T("Salt", "الملح", "Сол", "Sare", "Соль")]),
        (T("Which animal is known for changing the colour of its skin?", "أي حيوان معروف بتغيير لون جلده؟",
           "Кое животно е известно с това, че сменя цвета на кожата си?",
           "Ce animal este cunoscut pentru că își schimbă culoarea pielii?",
           "Какое животное известно тем, что меняет цвет кожи?"),
         [T("Chameleon", "الحرباء", "Хамелеонът", "Cameleonul", "Хамелеон"),
          T("Rabbit", "الأرنب", "Заекът", "Iepurele", "Кролик"),
          T("Horse", "الحصان", "Конят", "Calul", "Лошадь"),
          T("Duck", "البطة", "Патицата", "Rața", "Утка")]),
        (T("How many hearts does an octopus have?", "كم قلبًا للأخطبوط؟", "Колко сърца има октоподът?",
           "Câte inimi are o caracatiță?", "Сколько сердец у осьминога?"),
         ["3", "1", "2", "8"]),
        (T("What is a baby frog called?", "ماذا يسمى صغير الضفدع؟", "Как се нарича малкото на жабата?",
           "Cum se numește puiul de broască?", "Как называется детёныш лягушки?"),
         [T("Tadpole", "الشرغوف", "Попова лъжичка", "Mormoloc", "Головастик"),
          T("Kitten", "الهريرة", "Коте", "Pisoi", "Котёнок"),
          T("Foal", "المهر", "Жребче", "Mânz", "Жеребёнок"),
          T("Chick", "الكتكوت", "Пиле", "Pui", "Цыплёнок")]),
        (T("Which animal can sleep standing up?", "أي حيوان يستطيع النوم واقفًا؟", "Кое животно може да спи право?",
           "Ce animal poate dormi în picioare?", "Какое животное может спать стоя?"),
         [T("Horse", "الحصان", "Конят", "Calul", "Лошадь"),
          T("Cat", "القطة", "Котката", "Pisica", "Кошка"),
          T("Snake", "الثعبان", "Змията", "Șarpele", "Змея"),
          T("Bat", "الخفاش", "Прилепът", "Liliacul", "Летучая мышь")]),
        (T("What is the fastest land animal?", "ما هو أسرع حيوان بري؟", "Кое е най-бързото сухоземно животно?",
           "Care este cel mai rapid animal terestru?", "Какое наземное животное самое быстрое?"),
         [T("Cheetah", "الفهد الصياد", "Гепардът", "Ghepardul", "Гепард"),
          T("Lion", "الأسد", "Лъвът", "Leul", "Лев"),
          T("Zebra", "الحمار الوحشي", "Зебрата", "Zebra", "Зебра"),
          T("Kangaroo", "الكنغر", "Кенгуруто", "Cangurul", "Кенгуру")]),
        (T("Which of these animals is a mammal?", "أي من هذه الحيوانات من الثدييات؟",
           "Кое от тези животни е бозайник?", "Care dintre aceste animale este mamifer?",
           "Кто из них млекопитающее?"),
         [T("Dolphin", "الدلفين", "Делфинът", "Delfinul", "Дельфин"),
          T("Shark", "القرش", "Акулата", "Rechinul", "Акула"),
          T("Salmon", "السلمون", "Сьомгата", "Somonul", "Лосось"),
          T("Octopus", "الأخطبوط", "Октоподът", "Caracatița", "Осьминог")]),
    ],
    "space": [
        (T("Which planet is closest to the Sun?", "ما هو الكوكب الأقرب إلى الشمس؟",
           "Коя планета е най-близо до Слънцето?", "Care planetă este cea mai apropiată de Soare?",
           "Какая планета ближе всего к Солнцу?"),
         [T("Mercury", "عطارد", "Меркурий", "Mercur", "Меркурий"),
          T("Venus", "الزهرة", "Венера", "Venus", "Венера"),
          T("Mars", "المريخ", "Марс", "Marte", "Марс"),
          T("Earth", "الأرض", "Земята", "Pământul", "Земля")]),
        (T("Which planet is called the Red Planet?", "أي كوكب يسمى الكوكب الأحمر؟",
           "Коя планета наричат Червената планета?", "Ce planetă este numită Planeta Roșie?",
           "Какую планету называют Красной планетой?"),
         [T("Mars", "المريخ", "Марс", "Marte", "Марс"),
          T("Jupiter", "المشتري", "Юпитер", "Jupiter", "Юпитер"),
          T("Saturn", "زحل", "Сатурн", "Saturn", "Сатурн"),
          T("Neptune", "نبتون", "Нептун", "Neptun", "Нептун")]),
        (T("What is the largest planet in our solar system?", "ما هو أكبر كوكب في مجموعتنا الشمسية؟",
           "Коя е най-голямата планета в Слънчевата система?",
           "Care este cea mai mare planetă din sistemul nostru solar?",
           "Какая планета самая большая в Солнечной системе?"),
         [T("Jupiter", "المشتري", "Юпитер", "Jupiter", "Юпитер"),
          T("Saturn", "زحل", "Сатурн", "Saturn", "Сатурн"),
          T("Earth", "الأرض", "Земята", "Pământul", "Земля"),
          T("Uranus", "أورانوس", "Уран", "Uranus", "Уран")]),
        (T("How many planets are in our solar system?", "كم عدد الكواكب في مجموعتنا الشمسية؟",
           "Колко планети има в Слънчевата система?", "Câte planete are sistemul nostru solar?",
           "Сколько планет в Солнечной системе?"),
         ["8", "7", "9", "10"]),
        (T("What is the Moon?", "ما هو القمر؟", "Какво е Луната?", "Ce este Luna?", "Что такое Луна?"),
         [T("Earth's natural satellite", "تابع طبيعي للأرض", "Естественият спътник на Земята",
            "Satelitul natural al Pământului", "Естественный спутник Земли"),
          T("A small star", "نجم صغير", "Малка звезда", "O stea mică", "Маленькая звезда"),
          T("A planet", "كوكب", "Планета", "O planetă", "Планета"),
          T("A comet", "مذنّب", "Комета", "O cometă", "Комета")]),
        (T("Which planet has the best-known rings?", "أي كوكب يملك أشهر الحلقات؟",
           "Коя планета има най-известните пръстени?", "Ce planetă are cele mai cunoscute inele?",
           "У какой планеты самые известные кольца?"),
         [T("Saturn", "زحل", "Сатурн", "Saturn", "Сатурн"),
          T("Mars", "المريخ", "Марс", "Marte", "Марс"),
          T("Venus", "الزهرة", "Венера", "Venus", "Венера"),
          T("Mercury", "عطارد", "Меркурий", "Mercur", "Меркурий")]),
        (T("What is the Sun?", "ما هي الشمس؟", "Какво е Слънцето?", "Ce este Soarele?", "Что такое Солнце?"),
         [T("A star", "نجم", "Звезда", "O stea", "Звезда"),
          T("A planet", "كوكب", "Планета", "O planetă", "Планета"),
          T("A moon", "قمر", "Луна", "O lună", "Луна"),
          T("A galaxy", "مجرّة", "Галактика", "O galaxie", "Галактика")]),
        (T("How long does the Earth take to go around the Sun?", "كم تستغرق الأرض لتدور حول الشمس؟",
           "За колко време Земята обикаля около Слънцето?", "Cât timp îi ia Pământului să înconjoare Soarele?",
           "За сколько времени Земля обходит вокруг Солнца?"),
         [T("About one year", "نحو سنة واحدة", "За около една година", "Aproximativ un an", "Примерно за год"),
          T("One day", "يوم واحد", "За един ден", "O zi", "За один день"),
          T("One month", "شهر واحد", "За един месец", "O lună", "За один месяц"),
          T("Ten years", "عشر سنوات", "За десет години", "Zece ani", "За десять лет")]),
        (T("What do we call a person who travels into space?", "ماذا نسمي الشخص الذي يسافر إلى الفضاء؟",
           "Как наричаме човек, който лети в космоса?", "Cum numim o persoană care călătorește în spațiu?",
           "Как называют человека, который летает в космос?"),
         [T("Astronaut", "رائد فضاء", "Космонавт", "Astronaut", "Космонавт"),
          T("Pilot", "طيار", "Пилот", "Pilot", "Пилот"),
          T("Sailor", "بحّار", "Моряк", "Marinar", "Моряк"),
          T("Geologist", "عالم جيولوجيا", "Геолог", "Geolog", "Геолог")]),
        (T("Which planet do we live on?", "على أي كوكب نعيش؟", "На коя планета живеем?", "Pe ce planetă trăim?",
           "На какой планете мы живём?"),
         [T("Earth", "الأرض", "Земята", "Pământul", "Земля"),
          T("Mars", "المريخ", "Марс", "Marte", "Марс"),
          T("Venus", "الزهرة", "Венера", "Venus", "Венера"),
          T("Jupiter", "المشتري", "Юпитер", "Jupiter", "Юпитер")]),
    ],
    "geography": [
        (T("Which is the largest ocean?", "ما هو أكبر محيط؟", "Кой е най-големият океан?",
           "Care este cel mai mare ocean?", "Какой океан самый большой?"),
         [T("Pacific Ocean", "المحيط الهادئ", "Тихият океан", "Oceanul Pacific", "Тихий океан"),
          T("Atlantic Ocean", "المحيط الأطلسي", "Атлантическият океан", "Oceanul Atlantic", "Атлантический океан"),
          T("Indian Ocean", "المحيط الهندي", "Индийският океан", "Oceanul Indian", "Индийский океан"),
          T("Arctic Ocean", "المحيط المتجمد الشمالي", "Северният ледовит океан", "Oceanul Arctic",
            "Северный Ледовитый океан")]),
        (T("How many continents are there?", "كم عدد القارات؟", "Колко континента има?", "Câte continente există?",
           "Сколько существует континентов?"),
         ["7", "5", "6", "9"]),
        (T("What is the capital of France?", "ما هي عاصمة فرنسا؟", "Коя е столицата на Франция?",
           "Care este capitala Franței?", "Какая столица у Франции?"),
         [T("Paris", "باريس", "Париж", "Paris", "Париж"),
          T("Lyon", "ليون", "Лион", "Lyon", "Лион"),
          T("Rome", "روما", "Рим", "Roma", "Рим"),
          T("Madrid", "مدريد", "Мадрид", "Madrid", "Мадрид")]),
        (T("Which is the longest river in Africa?", "ما هو أطول نهر في أفريقيا؟", "Коя е най-дългата река в Африка?",
           "Care este cel mai lung fluviu din Africa?", "Какая река самая длинная в Африке?"),
         [T("Nile", "النيل", "Нил", "Nilul", "Нил"),
          T("Congo", "الكونغو", "Конго", "Congo", "Конго"),
          T("Niger", "النيجر", "Нигер", "Niger", "Нигер"),
          T("Zambezi", "الزامبيزي", "Замбези", "Zambezi", "Замбези")]),
        (T("Which sea does the Danube flow into?", "في أي بحر يصب نهر الدانوب؟", "В кое море се влива река Дунав?",
           "În ce mare se varsă Dunărea?", "В какое море впадает Дунай?"),
         [T("Black Sea", "البحر الأسود", "Черно море", "Marea Neagră", "Чёрное море"),
          T("Red Sea", "البحر الأحمر", "Червено море", "Marea Roșie", "Красное море"),
          T("North Sea", "بحر الشمال", "Северно море", "Marea Nordului", "Северное море"),
          T("Caspian Sea", "بحر قزوين", "Каспийско море", "Marea Caspică", "Каспийское море")]),
        (T("Which is the highest mountain in the world?", "ما هو أعلى جبل في العالم؟",
           "Кой е най-високият връх в света?", "Care este cel mai înalt munte din lume?",
           "Какая гора самая высокая в мире?"),
         [T("Mount Everest", "جبل إيفرست", "Еверест", "Muntele Everest", "Эверест"),
          T("Mont Blanc", "مون بلان", "Монблан", "Mont Blanc", "Монблан"),
          T("Kilimanjaro", "كليمنجارو", "Килиманджаро", "Kilimanjaro", "Килиманджаро"),
          T("Elbrus", "إلبروس", "Елбрус", "Elbrus", "Эльбрус")]),
        (T("Which country has the largest area?", "ما هي أكبر دولة من حيث المساحة؟", "Коя държава има най-голяма площ?",
           "Care țară are cea mai mare suprafață?", "Какая страна самая большая по площади?"),
         [T("Russia", "روسيا", "Русия", "Rusia", "Россия"),
          T("Canada", "كندا", "Канада", "Canada", "Канада"),
          T("China", "الصين", "Китай", "China", "Китай"),
          T("Brazil", "البرازيل", "Бразилия", "Brazilia", "Бразилия")]),
        (T("What is the largest hot desert?", "ما هي أكبر صحراء حارة؟", "Коя е най-голямата гореща пустиня?",
           "Care este cel mai mare deșert fierbinte?", "Какая жаркая пустыня самая большая?"),
         [T("Sahara", "الصحراء الكبرى", "Сахара", "Sahara", "Сахара"),
          T("Gobi", "صحراء غوبي", "Гоби", "Gobi", "Гоби"),
          T("Kalahari", "صحراء كالاهاري", "Калахари", "Kalahari", "Калахари"),
          T("Atacama", "صحراء أتاكاما", "Атакама", "Atacama", "Атакама")]),
        (T("Which city is the capital of Bulgaria?", "ما هي عاصمة بلغاريا؟", "Коя е столицата на България?",
           "Care este capitala Bulgariei?", "Какой город является столицей Болгарии?"),
         [T("Sofia", "صوفيا", "София", "Sofia", "София"),
          T("Plovdiv", "بلوفديف", "Пловдив", "Plovdiv", "Пловдив"),
          T("Varna", "فارنا", "Варна", "Varna", "Варна"),
          T("Burgas", "بورغاس", "Бургас", "Burgas", "Бургас")]),
        (T("On which continent is Egypt?", "في أي قارة تقع مصر؟", "На кой континент се намира Египет?",
           "Pe ce continent se află Egiptul?", "На каком континенте находится Египет?"),
         [T("Africa", "أفريقيا", "Африка", "Africa", "Африка"),
          T("Asia", "آسيا", "Азия", "Asia", "Азия"),
          T("Europe", "أوروبا", "Европа", "Europa", "Европа"),
          T("South America", "أمريكا الجنوبية", "Южна Америка", "America de Sud", "Южная Америка")]),
    ],
    "general": [
        (T("How many days are in a leap year?", "كم يومًا في السنة الكبيسة؟", "Колко дни има във високосна година?",
           "Câte zile are un an bisect?", "Сколько дней в високосном году?"),
         ["366", "365", "364", "360"]),
        (T("What colour do you get by mixing blue and yellow?", "ما اللون الناتج عن مزج الأزرق والأصفر؟",
           "Какъв цвят се получава, като смесим синьо и жълто?", "Ce culoare obții dacă amesteci albastru cu galben?",
           "Какой цвет получится, если смешать синий и жёлтый?"),
         [T("Green", "الأخضر", "Зелен", "Verde", "Зелёный"),
          T("Purple", "البنفسجي", "Лилав", "Mov", "Фиолетовый"),
          T("Orange", "البرتقالي", "Оранжев", "Portocaliu", "Оранжевый"),
          T("Brown", "البني", "Кафяв", "Maro", "Коричневый")]),
        (T("How many minutes are in one hour?", "كم دقيقة في الساعة الواحدة؟", "Колко минути има в един час?",
           "Câte minute are o oră?", "Сколько минут в одном часе?"),
         ["60", "30", "90", "100"]),
        (T("At what temperature does water boil at sea level?",
           "عند أي درجة حرارة يغلي الماء عند مستوى سطح البحر؟",
           "При каква температура кипи водата на морското равнище?",
           "La ce temperatură fierbe apa la nivelul mării?", "При какой температуре кипит вода на уровне моря?"),
         ["100 °C", "50 °C", "80 °C", "120 °C"]),
        (T("How many sides does a triangle have?", "كم ضلعًا للمثلث؟", "Колко страни има триъгълникът?",
           "Câte laturi are un triunghi?", "Сколько сторон у треугольника?"),
         ["3", "4", "5", "6"]),
        (T("Which gas do plants take from the air to make their food?",
           "أي غاز تمتصه النباتات من الهواء لتصنع غذاءها؟",
           "Кой газ поемат растенията от въздуха, за да произвеждат храна?",
           "Ce gaz iau plantele din aer ca să își producă hrana?",
           "Какой газ растения берут из воздуха, чтобы производить пищу?"),
         [T("Carbon dioxide", "ثاني أكسيد الكربون", "Въглероден диоксид", "Dioxid de carbon", "Углекислый газ"),
          T("Helium", "الهيليوم", "Хелий", "Heliu", "Гелий"),
          T("Neon", "النيون", "Неон", "Neon", "Неон"),
          T("Hydrogen", "الهيدروجين", "Водород", "Hidrogen", "Водород")]),
        (T("How many strings does an ordinary violin have?", "كم وترًا للكمان العادي؟",
           "Колко струни има обикновената цигулка?", "Câte corzi are o vioară obișnuită?",
           "Сколько струн у обычной скрипки?"),
         ["4", "5", "6", "7"]),
        (T("What is frozen water called?", "ماذا يسمى الماء المتجمد؟", "Как се нарича замръзналата вода?",
           "Cum se numește apa înghețată?", "Как называется замёрзшая вода?"),
         [T("Ice", "الجليد", "Лед", "Gheață", "Лёд"),
          T("Steam", "البخار", "Пара", "Abur", "Пар"),
          T("Sand", "الرمل", "Пясък", "Nisip", "Песок"),
          T("Glass", "الزجاج", "Стъкло", "Sticlă", "Стекло")]),
        (T("How many hours are in a day?", "كم ساعة في اليوم؟", "Колко часа има в едно денонощие?",
           "Câte ore are o zi?", "Сколько часов в сутках?"),
         ["24", "12", "20", "48"]),
        (T("Which shape has no corners?", "أي شكل ليس له زوايا؟", "Коя фигура няма ъгли?",
           "Ce formă nu are colțuri?", "У какой фигуры нет углов?"),
         [T("Circle", "الدائرة", "Кръгът", "Cercul", "Круг"),
          T("Square", "المربع", "Квадратът", "Pătratul", "Квадрат"),
          T("Triangle", "المثلث", "Триъгълникът", "Triunghiul", "Треугольник"),
          T("Rectangle", "المستطيل", "Правоъгълникът", "Dreptunghiul", "Прямоугольник")]),
    ],
}

QUESTIONS_HARBOUR = {
    "food": [
        (T("Which fruit is yellow and curved?", "أي فاكهة صفراء ومقوّسة؟", "Кой плод е жълт и извит?",
           "Ce fruct este galben și curbat?", "Какой фрукт жёлтый и изогнутый?"),
         [T("Banana", "الموز", "Банан", "Banana", "Банан"),
          T("Apple", "التفاح", "Ябълка", "Mărul", "Яблоко"),
          T("Cherry", "الكرز", "Череша", "Cireașa", "Вишня"),
          T("Grape", "العنب", "Грозде", "Strugurele", "Виноград")]),
        (T("What is the main ingredient of guacamole?", "ما هو المكوّن الرئيسي للغواكامولي؟",
           "Коя е основната съставка на гуакамоле?", "Care este ingredientul principal al guacamolei?",
           "Какой главный ингредиент гуакамоле?"),
         [T("Avocado", "الأفوكادو", "Авокадо", "Avocado", "Авокадо"),
          T("Tomato", "الطماطم", "Домат", "Roșia", "Помидор"),
          T("Potato", "البطاطس", "Картоф", "Cartoful", "Картофель"),
          T("Cucumber", "الخيار", "Краставица", "Castravetele", "Огурец")]),
        (T("Which country does pizza come from?", "من أي بلد جاءت البيتزا؟", "От коя държава произхожда пицата?",
           "Din ce țară provine pizza?", "Из какой страны родом пицца?"),
         [T("Italy", "إيطاليا", "Италия", "Italia", "Италия"),
          T("Norway", "النرويج", "Норвегия", "Norvegia", "Норвегия"),
          T("Japan", "اليابان", "Япония", "Japonia", "Япония"),
          T("Mexico", "المكسيك", "Мексико", "Mexic", "Мексика")]),
        (T("What do you get when you churn cream for a long time?", "ماذا نحصل عليه عند خضّ القشدة طويلًا؟",
           "Какво се получава при дълго разбиване на сметана?", "Ce obții dacă bați smântâna foarte mult?",
           "Что получится, если долго сбивать сливки?"),
         [T("Butter", "الزبدة", "Масло", "Unt", "Сливочное масло"),
          T("Bread", "الخبز", "Хляб", "Pâine", "Хлеб"),
          T("Juice", "العصير", "Сок", "Suc", "Сок"),
          T("Vinegar", "الخل", "Оцет", "Oțet", "Уксус")]),
        (T("Which vegetable makes people cry when they cut it?", "أي خضار يجعل الناس يبكون عند تقطيعه؟",
           "Кой зеленчук кара хората да плачат, когато го режат?", "Ce legumă îi face pe oameni să plângă când o taie?",
           "Какой овощ заставляет людей плакать, когда его режут?"),
         [T("Onion", "البصل", "Лук", "Ceapa", "Лук"),
          T("Carrot", "الجزر", "Морков", "Morcovul", "Морковь"),
          T("Pea", "البازلاء", "Грах", "Mazărea", "Горох"),
          T("Lettuce", "الخس", "Маруля", "Salata verde", "Салат")]),
        (T("Which nut is used to make marzipan?", "أي نوع من المكسرات يستخدم لصنع المرزبان؟",
           "От кой ядков плод се прави марципан?", "Din ce se face marțipanul?", "Из каких орехов делают марципан?"),
         [T("Almond", "اللوز", "Бадем", "Migdale", "Миндаль"),
          T("Peanut", "الفول السوداني", "Фъстък", "Arahide", "Арахис"),
          T("Walnut", "الجوز", "Орех", "Nuci", "Грецкие орехи"),
          T("Hazelnut", "البندق", "Лешник", "Alune de pădure", "Фундук")]),
    ],
    "sport": [
        (T("How many players does a football team have on the field?", "كم لاعبًا في فريق كرة القدم داخل الملعب؟",
           "Колко играчи има един футболен отбор на терена?", "Câți jucători are o echipă de fotbal pe teren?",
           "Сколько игроков футбольной команды находится на поле?"),
         ["11", "9", "10", "12"]),
        (T("In which sport do you use a racket and a shuttlecock?", "في أي رياضة تستخدم مضربًا وريشة؟",
           "В кой спорт се използват ракета и перце?", "În ce sport se folosesc o rachetă și un fluturaș?",
           "В каком виде спорта используют ракетку и волан?"),
         [T("Badminton", "الريشة الطائرة", "Бадминтон", "Badminton", "Бадминтон"),
          T("Tennis", "التنس", "Тенис", "Tenis", "Теннис"),
          T("Golf", "الغولف", "Голф", "Golf", "Гольф"),
          T("Hockey", "الهوكي", "Хокей", "Hochei", "Хоккей")]),
        (T("How often are the Summer Olympic Games held?", "كل كم سنة تقام الألعاب الأولمبية الصيفية؟",
           "На колко години се провеждат Летните олимпийски игри?", "La câți ani au loc Jocurile Olimpice de vară?",
           "Как часто проводятся летние Олимпийские игры?"),
         [T("Every 4 years", "كل 4 سنوات", "На 4 години", "La 4 ani", "Раз в 4 года"),
          T("Every year", "كل سنة", "Всяка година", "În fiecare an", "Каждый год"),
          T("Every 2 years", "كل سنتين", "На 2 години", "La 2 ani", "Раз в 2 года"),
          T("Every 10 years", "كل 10 سنوات", "На 10 години", "La 10 ani", "Раз в 10 лет")]),
        (T("In which sport can you score a slam dunk?", "في أي رياضة يمكنك تسجيل رمية ساحقة؟",
           "В кой спорт може да се отбележи забивка?", "În ce sport poți înscrie un slam dunk?",
           "В каком виде спорта можно забить слэм-данк?"),
         [T("Basketball", "كرة السلة", "Баскетбол", "Baschet", "Баскетбол"),
          T("Volleyball", "الكرة الطائرة", "Волейбол", "Volei", "Волейбол"),
          T("Swimming", "السباحة", "Плуване", "Înot", "Плавание"),
          T("Boxing", "الملاكمة", "Бокс", "Box", "Бокс")]),
        (T("Roughly how long is a marathon?", "كم يبلغ طول سباق الماراثون تقريبًا؟",
           "Колко е дълъг маратонът приблизително?", "Cât de lung este, aproximativ, un maraton?",
           "Какова примерная длина марафона?"),
         [T("42 km", "42 كم", "42 км", "42 km", "42 км"),
          T("10 km", "10 كم", "10 км", "10 km", "10 км"),
          T("21 km", "21 كم", "21 км", "21 km", "21 км"),
          T("100 km", "100 كم", "100 км", "100 km", "100 км")]),
        (T("Which sport is played at Wimbledon?", "أي رياضة تُلعب في بطولة ويمبلدون؟",
           "Кой спорт се играе на турнира Уимбълдън?", "Ce sport se joacă la Wimbledon?",
           "В какой вид спорта играют на Уимблдоне?"),
         [T("Tennis", "التنس", "Тенис", "Tenis", "Теннис"),
          T("Cricket", "الكريكيت", "Крикет", "Cricket", "Крикет"),
          T("Rugby", "الرغبي", "Ръгби", "Rugby", "Регби"),
          T("Cycling", "ركوب الدراجات", "Колоездене", "Ciclism", "Велоспорт")]),
    ],
    "music": [
        (T("How many keys does a standard piano have?", "كم مفتاحًا في البيانو العادي؟",
           "Колко клавиша има стандартното пиано?", "Câte clape are un pian obișnuit?",
           "Сколько клавиш у обычного пианино?"),
         ["88", "66", "72", "100"]),
        (T("Which instrument has black and white keys?", "أي آلة موسيقية لها مفاتيح سوداء وبيضاء؟",
           "Кой инструмент има черни и бели клавиши?", "Ce instrument are clape albe și negre?",
           "У какого инструмента чёрные и белые клавиши?"),
         [T("Piano", "البيانو", "Пиано", "Pianul", "Пианино"),
          T("Guitar", "الغيتار", "Китара", "Chitara", "Гитара"),
          T("Drum", "الطبل", "Барабан", "Toba", "Барабан"),
          T("Flute", "الناي", "Флейта", "Flautul", "Флейта")]),
        (T("How many musicians play in a quartet?", "كم عازفًا في الرباعي الموسيقي؟",
           "Колко музиканти свирят в квартет?", "Câți muzicieni cântă într-un cvartet?",
           "Сколько музыкантов играет в квартете?"),
         ["4", "2", "3", "5"]),
        (T("Which of these is a string instrument?", "أي من هذه الآلات آلة وترية؟",
           "Кой от тези инструменти е струнен?", "Care dintre aceste instrumente este cu coarde?",
           "Какой из этих инструментов струнный?"),
         [T("Cello", "التشيلو", "Виолончело", "Violoncelul", "Виолончель"),
          T("Trumpet", "البوق", "Тромпет", "Trompeta", "Труба"),
          T("Clarinet", "الكلارينيت", "Кларинет", "Clarinetul", "Кларнет"),
          T("Triangle", "المثلث", "Триъгълник", "Triunghiul", "Треугольник")]),
        (T("Who leads an orchestra?", "من يقود الأوركسترا؟", "Кой ръководи оркестъра?", "Cine conduce o orchestră?",
           "Кто управляет оркестром?"),
         [T("The conductor", "قائد الأوركسترا", "Диригентът", "Dirijorul", "Дирижёр"),
          T("The drummer", "عازف الطبول", "Барабанистът", "Toboșarul", "Барабанщик"),
          T("The ticket seller", "بائع التذاكر", "Касиерът", "Casierul", "Кассир"),
          T("The sound technician", "فني الصوت", "Тонтехникът", "Tehnicianul de sunet", "Звукорежиссёр")]),
        (T("How many lines does a musical staff have?", "كم خطًّا في المدرج الموسيقي؟",
           "Колко линии има нотният стан?", "Câte linii are portativul?", "Сколько линеек в нотном стане?"),
         ["5", "4", "6", "7"]),
    ],
    "inventions": [
        (T("What did the Wright brothers build?", "ماذا صنع الأخوان رايت؟", "Какво създадоха братя Райт?",
           "Ce au construit frații Wright?", "Что построили братья Райт?"),
         [T("An aeroplane", "طائرة", "Самолет", "Un avion", "Самолёт"),
          T("A car", "سيارة", "Автомобил", "O mașină", "Автомобиль"),
          T("A telephone", "هاتف", "Телефон", "Un telefon", "Телефон"),
          T("A radio", "مذياع", "Радио", "Un radio", "Радио")]),
        (T("Which invention lets you see very small things?", "أي اختراع يتيح لك رؤية الأشياء الصغيرة جدًا؟",
           "Кое изобретение ни позволява да виждаме много малки неща?",
           "Ce invenție îți permite să vezi lucruri foarte mici?",
           "Какое изобретение позволяет видеть очень маленькие предметы?"),
         [T("Microscope", "المجهر", "Микроскоп", "Microscopul", "Микроскоп"),
          T("Telescope", "التلسكوب", "Телескоп", "Telescopul", "Телескоп"),
          T("Periscope", "البيرسكوب", "Перископ", "Periscopul", "Перископ"),
          T("Compass", "البوصلة", "Компас", "Busola", "Компас")]),
        (T("What does a compass show?", "ماذا تُظهر البوصلة؟", "Какво показва компасът?", "Ce arată busola?",
           "Что показывает компас?"),
         [T("Direction", "الاتجاه", "Посоката", "Direcția", "Направление"),
          T("Time", "الوقت", "Часа", "Ora", "Время"),
          T("Temperature", "درجة الحرارة", "Температурата", "Temperatura", "Температуру"),
          T("Speed", "السرعة", "Скоростта", "Viteza", "Скорость")]),
        (T("Which invention made printing books much faster in the 15th century?",
           "أي اختراع جعل طباعة الكتب أسرع بكثير في القرن الخامس عشر؟",
           "Кое изобретение ускори много печатането на книги през XV век?",
           "Ce invenție a făcut tipărirea cărților mult mai rapidă în secolul al XV-lea?",
           "Какое изобретение в XV веке сильно ускорило печать книг?"),
         [T("The printing press", "آلة الطباعة", "Печатната преса", "Tiparnița", "Печатный станок"),
          T("The typewriter", "الآلة الكاتبة", "Пишещата машина", "Mașina de scris", "Пишущая машинка"),
          T("The camera", "آلة التصوير", "Фотоапаратът", "Aparatul foto", "Фотоаппарат"),
          T("The radio", "المذياع", "Радиото", "Radioul", "Радио")]),
        (T("What does a thermometer measure?", "ماذا يقيس ميزان الحرارة؟", "Какво измерва термометърът?",
           "Ce măsoară termometrul?", "Что измеряет термометр?"),
         [T("Temperature", "درجة الحرارة", "Температура", "Temperatura", "Температуру"),
          T("Weight", "الوزن", "Тегло", "Greutatea", "Вес"),
          T("Length", "الطول", "Дължина", "Lungimea", "Длину"),
          T("Noise", "الضجيج", "Шум", "Zgomotul", "Шум")]),
        (T("Which device turns sunlight into electricity?", "أي جهاز يحوّل ضوء الشمس إلى كهرباء؟",
           "Кое устройство превръща слънчевата светлина в електричество?",
           "Ce dispozitiv transformă lumina soarelui în electricitate?",
           "Какое устройство превращает солнечный свет в электричество?"),
         [T("Solar panel", "اللوح الشمسي", "Соларен панел", "Panoul solar", "Солнечная панель"),
          T("Fan", "المروحة", "Вентилатор", "Ventilatorul", "Вентилятор"),
          T("Kettle", "الغلاية", "Чайник", "Fierbătorul", "Чайник"),
          T("Loudspeaker", "مكبّر الصوت", "Високоговорител", "Difuzorul", "Громкоговоритель")]),
    ],
    "general": [
        (T("How many months have 31 days?", "كم شهرًا فيه 31 يومًا؟", "Колко месеца имат по 31 дни?",
           "Câte luni au 31 de zile?", "Сколько месяцев имеют 31 день?"),
         ["7", "5", "6", "8"]),
        (T("What is the opposite of north?", "ما عكس الشمال؟", "Кое е обратното на „север“?",
           "Care este opusul nordului?", "Что противоположно северу?"),
         [T("South", "الجنوب", "Юг", "Sud", "Юг"),
          T("East", "الشرق", "Изток", "Est", "Восток"),
          T("West", "الغرب", "Запад", "Vest", "Запад"),
          T("Up", "الأعلى", "Горе", "Sus", "Верх")]),
        (T("How many colours are in a rainbow?", "كم لونًا في قوس قزح؟", "Колко цвята има дъгата?",
           "Câte culori are curcubeul?", "Сколько цветов у радуги?"),
         ["7", "5", "6", "9"]),
        (T("Which is the smallest prime number?", "ما هو أصغر عدد أولي؟", "Кое е най-малкото просто число?",
           "Care este cel mai mic număr prim?", "Какое наименьшее простое число?"),
         ["2", "1", "3", "5"]),
        (T("What is a word that means the same as another word called?",
           "ماذا نسمي كلمة تحمل معنى كلمة أخرى نفسه؟",
           "Как се нарича дума със същото значение като друга дума?",
           "Cum se numește un cuvânt care înseamnă același lucru ca alt cuvânt?",
           "Как называется слово, которое значит то же, что и другое слово?"),
         [T("Synonym", "مرادف", "Синоним", "Sinonim", "Синоним"),
          T("Antonym", "ضد", "Антоним", "Antonim", "Антоним"),
          T("Verb", "فعل", "Глагол", "Verb", "Глагол"),
          T("Rhyme", "قافية", "Рима", "Rimă", "Рифма")]),
        (T("How many seconds are in one minute?", "كم ثانية في الدقيقة الواحدة؟", "Колко секунди има в една минута?",
           "Câte secunde are un minut?", "Сколько секунд в одной минуте?"),
         ["60", "30", "100", "120"]),
    ],
}

TEXT_TIPS = [
    T("Tap the number on your ticket quickly: a fast tap raises the score of your answer.",
      "انقر على الرقم في بطاقتك بسرعة: النقرة السريعة ترفع نقاط إجابتك.",
      "Докоснете бързо числото в билета си: бързото докосване увеличава точките за отговора ви.",
      "Atinge repede numărul de pe bilet: o atingere rapidă mărește punctajul răspunsului tău.",
      "Быстро нажмите на число в своём билете: быстрое нажатие увеличивает очки за ответ."),
    T("A full column earns a bonus, and a full ticket is a bingo!",
      "العمود الكامل يمنحك مكافأة، والبطاقة الكاملة تعني بينغو!",
      "Пълната колона носи бонус, а пълният билет е бинго!",
      "O coloană completă aduce un bonus, iar un bilet complet înseamnă bingo!",
      "Полная колонка приносит бонус, а полный билет — это бинго!"),
    T("Read every answer before you choose: the clock gives you twenty seconds.",
      "اقرأ كل الإجابات قبل أن تختار: لديك عشرون ثانية.",
      "Прочетете всички отговори, преди да изберете: имате двайсет секунди.",
      "Citește toate răspunsurile înainte să alegi: ai douăzeci de secunde.",
      "Прочитайте все ответы, прежде чем выбрать: у вас есть двадцать секунд."),
    T("Questions come from the category that the host picks for the round.",
      "تأتي الأسئلة من الفئة التي يختارها المضيف للجولة.",
      "Въпросите идват от категорията, която водещият избира за рунда.",
      "Întrebările vin din categoria aleasă de gazdă pentru rundă.",
      "Вопросы берутся из категории, которую ведущий выбирает для раунда."),
]

# Screen texts by identifier: the identifiers that the game's code looks up.
SCREEN_TEXTS = [
    ("readPrivacyTxt", T(
        "By ticking the box you accept the terms of use and the privacy policy.",
        "بوضع علامة في المربع فإنك توافق على شروط الاستخدام وسياسة الخصوصية.",
        "Като отметнете полето, приемате условията за ползване и политиката за поверителност.",
        "Bifând căsuța, accepți termenii de utilizare și politica de confidențialitate.",
        "Отмечая поле, вы принимаете условия использования и политику конфиденциальности.")),
    ("downloadingUpdatesText", T("Downloading updates...", "جارٍ تنزيل التحديثات...", "Изтегляне на обновления...",
                                 "Se descarcă actualizările...", "Загрузка обновлений...")),
    ("downldUITxt", T("Saving screen texts...", "جارٍ حفظ نصوص الشاشة...", "Записване на текстовете...",
                      "Se salvează textele...", "Сохранение текстов...")),
    ("downldCharacterTxt", T("Downloading category pictures...", "جارٍ تنزيل صور الفئات...",
                             "Изтегляне на картинките на категориите...", "Se descarcă imaginile categoriilor...",
                             "Загрузка картинок категорий...")),
    ("downldTipsTxt", T("Saving tips...", "جارٍ حفظ النصائح...", "Записване на съветите...",
                        "Se salvează sfaturile...", "Сохранение подсказок...")),
    ("downldQuestionsTxt", T("Downloading questions...", "جارٍ تنزيل الأسئلة...", "Изтегляне на въпросите...",
                             "Se descarcă întrebările...", "Загрузка вопросов...")),
    ("downldUIImagesTxt", T("Downloading campaign pictures...", "جارٍ تنزيل صور الحملة...",
                            "Изтегляне на картинките на кампанията...", "Se descarcă imaginile campaniei...",
                            "Загрузка изображений кампании...")),
    ("downldFinishedTxt", T("Download finished.", "اكتمل التنزيل.", "Изтеглянето завърши.",
                            "Descărcarea s-a încheiat.", "Загрузка завершена.")),
    ("downloadCompletePopupTxt", T(
        "The new content is ready. Restart the game to use it.",
        "المحتوى الجديد جاهز. أعد تشغيل اللعبة لاستخدامه.",
        "Новото съдържание е готово. Рестартирайте играта, за да го използвате.",
        "Conținutul nou este gata. Repornește jocul ca să îl folosești.",
        "Новый контент готов. Перезапустите игру, чтобы его использовать.")),
    ("setDefaultDataPopupTxt", T(
        "The downloaded content was removed. Restart the game to use the built-in content.",
        "تمت إزالة المحتوى الذي تم تنزيله. أعد تشغيل اللعبة لاستخدام المحتوى المدمج.",
        "Изтегленото съдържание е премахнато. Рестартирайте играта, за да използвате вграденото съдържание.",
        "Conținutul descărcat a fost șters. Repornește jocul ca să folosești conținutul inclus.",
        "Загруженный контент удалён. Перезапустите игру, чтобы использовать встроенный контент.")),
    ("updateFailedTxt", T("The update failed.", "فشل التحديث.", "Обновяването не бе успешно.",
                          "Actualizarea a eșuat.", "Не удалось обновить.")),
    ("downloadAgainTxt", T("Please try to download again.", "يرجى محاولة التنزيل مرة أخرى.",
                           "Моля, опитайте да изтеглите отново.", "Te rugăm să încerci din nou descărcarea.",
                           "Пожалуйста, попробуйте загрузить ещё раз.")),
    ("campaignLoadedTxt", T("is loaded.", "تم تحميله.", "е заредена.", "a fost încărcată.", "загружена.")),
    ("waitingForServerResponse", T("Waiting for the server...", "في انتظار الخادم...", "Изчакване на сървъра...",
                                   "Se așteaptă serverul...", "Ожидание сервера...")),
]

# --------------------------------------------------------------------------------------------
# The scene's own labels among the screen texts (after the identifiers above, in the scene's
# order), the campaign's own sign-up title, the video tips of the ads and the remote settings.
# --------------------------------------------------------------------------------------------

SCENE_TEXTS = [
    ("splashTitleTxt", T("Quiz Bingo", "كويز بينغو", "Куиз Бинго", "Quiz Bingo", "Квиз-бинго")),
    ("termsOfUseBtnTxt", T("Terms of use", "شروط الاستخدام", "Условия за ползване", "Termeni de utilizare",
                           "Условия использования")),
    ("privacyPolicyBtnTxt", T("Privacy policy", "سياسة الخصوصية", "Поверителност", "Confidențialitate",
                              "Конфиденциальность")),
    ("selectYourContentTxt", T("Select your content", "اختر المحتوى", "Изберете съдържание",
                               "Alege conținutul", "Выберите контент")),
    ("updateContentBtnTxt", T("Download", "تنزيل", "Изтегляне", "Descarcă", "Загрузить")),
    ("restartBtnTxt", T("Restart", "إعادة التشغيل", "Рестарт", "Repornește", "Перезапуск")),
    ("adTitleTxt", T("A tip for you", "نصيحة لك", "Съвет за вас", "Un sfat pentru tine", "Совет для вас")),
]


def screen_texts(camp=None):
    """Every screen text in the scene's order; a campaign greets its players with its title."""
    texts = SCREEN_TEXTS + SCENE_TEXTS
    if camp is None:
        return texts
    return [(ident, camp["titles"] if ident == "splashTitleTxt" else t) for ident, t in texts]


def video_tips(camp, media, langs):
    if not camp["videos"]:
        return []
    return [{"name": "bonus", "translations": [{"language": lang, "video": f"{media}/videos/bonus.mp4"}
                                               for lang in langs]}]


# Served as /remotesettings/<environment identifier>.json (the identifier of the default settings).
REMOTE_SETTINGS_ENVIRONMENT = "00000000-0000-4000-8000-000000000000"
REMOTE_SETTINGS = {"videoAdDuration": 20, "imageAdDuration": 12, "textAdDuration": 8, "Test": False}


TERMS = T(
    """Terms of use

Pelv-Tarnvale is a quiz-bingo game for groups. By playing it you agree to these terms.

1. Play fairly: sign up with your own name and e-mail address.
2. Be kind to the other players in the room's text chat and voice chat.
3. The questions and pictures belong to the campaign that provides them and may be used only inside the game.
4. The game is offered as it is; rooms, campaigns and questions may change at any time.
""",
    """شروط الاستخدام

بيلف-تارنفيل لعبة مسابقات وبينغو للمجموعات. باللعب فإنك توافق على هذه الشروط.

1. العب بنزاهة: سجّل باسمك وعنوان بريدك الإلكتروني.
2. كن لطيفًا مع اللاعبين الآخرين في الدردشة النصية والصوتية في الغرفة.
3. الأسئلة والصور ملك للحملة التي تقدمها ولا يجوز استخدامها إلا داخل اللعبة.
4. تُقدَّم اللعبة كما هي، وقد تتغير الغرف والحملات والأسئلة في أي وقت.
""",
    """Условия за ползване

Пелв-Тарнвейл е игра с въпроси и бинго за групи. Като играете, вие приемате тези условия.

1. Играйте честно: регистрирайте се със собственото си име и имейл адрес.
2. Бъдете любезни с другите играчи в текстовия и гласовия чат на стаята.
3. Въпросите и картинките принадлежат на кампанията, която ги предоставя, и могат да се използват само в играта.
4. Играта се предлага във вида, в който е; стаите, кампаниите и въпросите може да се променят по всяко време.
""",
    """Termeni de utilizare

Pelv-Tarnvale este un joc de întrebări și bingo pentru grupuri. Jucând, accepți acești termeni.

1. Joacă cinstit: înscrie-te cu numele și adresa ta de e-mail.
2. Fii amabil cu ceilalți jucători în chatul text și în chatul vocal al camerei.
3. Întrebările și imaginile aparțin campaniei care le oferă și pot fi folosite doar în joc.
4. Jocul este oferit așa cum este; camerele, campaniile și întrebările se pot schimba oricând.
""",
    """Условия использования

Пелв-Тарнвейл — игра-викторина с бинго для групп. Играя, вы принимаете эти условия.

1. Играйте честно: регистрируйтесь под своим именем и адресом электронной почты.
2. Будьте вежливы с другими игроками в текстовом и голосовом чате комнаты.
3. Вопросы и картинки принадлежат кампании, которая их предоставляет, и могут использоваться только в игре.
4. Игра предоставляется как есть; комнаты, кампании и вопросы могут измениться в любое время.
""")

PRIVACY = T(
    """Privacy policy

When you sign up, the game keeps your name, e-mail address and division on this device so that it can offer them the next time.

During a match your name, score and answers are shared with the other players in the room, and the room's host sends a short match report to the content server.

Your data is not sold. To have it removed, ask the organiser of your session.
""",
    """سياسة الخصوصية

عند التسجيل تحتفظ اللعبة باسمك وعنوان بريدك الإلكتروني وقسمك على هذا الجهاز لتعرضها عليك في المرة القادمة.

أثناء المباراة تتم مشاركة اسمك ونقاطك وإجاباتك مع اللاعبين الآخرين في الغرفة، ويرسل مضيف الغرفة تقريرًا قصيرًا عن المباراة إلى خادم المحتوى.

لا تُباع بياناتك. لحذفها اطلب ذلك من منظّم جلستك.
""",
    """Политика за поверителност

При регистрация играта запазва името, имейл адреса и отдела ви на това устройство, за да ви ги предложи следващия път.

По време на игра вашето име, точки и отговори се споделят с другите играчи в стаята, а домакинът на стаята изпраща кратък отчет за играта до сървъра за съдържание.

Вашите данни не се продават. За да бъдат изтрити, обърнете се към организатора на вашата сесия.
""",
    """Politica de confidențialitate

Când te înscrii, jocul păstrează numele, adresa de e-mail și divizia ta pe acest dispozitiv, ca să ți le poată oferi data viitoare.

În timpul unui meci, numele, punctajul și răspunsurile tale sunt împărtășite cu ceilalți jucători din cameră, iar gazda camerei trimite un scurt raport al meciului la serverul de conținut.

Datele tale nu sunt vândute. Ca să fie șterse, cere acest lucru organizatorului sesiunii tale.
""",
    """Политика конфиденциальности

При регистрации игра сохраняет ваше имя, адрес электронной почты и отдел на этом устройстве, чтобы предложить их в следующий раз.

Во время матча ваше имя, очки и ответы видят другие игроки в комнате, а хозяин комнаты отправляет краткий отчёт о матче на сервер контента.

Ваши данные не продаются. Чтобы их удалить, обратитесь к организатору вашей сессии.
""")

CAMPAIGNS = [
    dict(
        id=6, name="Dravani", slug="dravani", langs=("en", "ar", "bg", "ro", "ru"),
        model="B2B", games=[GAME, "Pelv-Tarnvale Classroom"], ads=True, voice=True,
        videos=True, voices=True,
        titles=T("Dravani Discovery", "اكتشافات درافاني", "Открития с Дравани", "Descoperiri Dravani",
                 "Открытия Дравани"),
        descs=T("Questions about animals, space, geography and everyday knowledge.",
                "أسئلة عن الحيوانات والفضاء والجغرافيا والمعلومات اليومية.",
                "Въпроси за животни, космос, география и обща култура.",
                "Întrebări despre animale, spațiu, geografie și cultură generală.",
                "Вопросы о животных, космосе, географии и общих знаниях."),
        label="DRAVANI", colour=(38, 70, 83),
        categories=["animals", "space", "geography", "general"], category_ids=[11, 12, 13, 14],
        questions=QUESTIONS_DISCOVERY, first_question_id=101, tips=[0, 1, 2]),
    dict(
        id=9, name="Tarnvale Harbour", slug="harbour", langs=("en", "ro", "bg", "ru", "ar"),
        model="B2B", games=[GAME], ads=True, voice=False,
        videos=False, voices=True,
        titles=T("Tarnvale Harbour Quiz", "مسابقة ميناء تارنفيل", "Викторина „Пристанище Тарнвейл“",
                 "Chestionarul Portul Tarnvale", "Викторина «Гавань Тарнвейл»"),
        descs=T("Food, sport, music, inventions and general knowledge.",
                "الطعام والرياضة والموسيقى والاختراعات والمعلومات العامة.",
                "Храна, спорт, музика, изобретения и обща култура.",
                "Mâncare, sport, muzică, invenții și cultură generală.",
                "Еда, спорт, музыка, изобретения и общие знания."),
        label="HARBOUR", colour=(21, 101, 192),
        categories=["food", "sport", "music", "inventions", "general"], category_ids=[21, 22, 23, 24, 25],
        questions=QUESTIONS_HARBOUR, first_question_id=201, tips=[1, 2, 3]),
    # Sold to single players ("B2C"): the game's download filter must drop it.
    dict(
        id=12, name="Riverside Classroom", slug="riverside", langs=("en", "ar", "bg", "ro", "ru"),
        model="B2C", games=[GAME], ads=False, voice=False,
        videos=False, voices=False,
        titles=T("Riverside Classroom", "فصل ضفة النهر", "Класна стая край реката", "Clasa de lângă râu",
                 "Класс у реки"),
        descs=T("A home edition of the discovery questions.", "نسخة منزلية من أسئلة الاكتشاف.",
                "Домашно издание на въпросите за открития.", "O ediție de acasă a întrebărilor de descoperire.",
                "Домашнее издание вопросов-открытий."),
        label="RIVER", colour=(85, 139, 47),
        categories=["animals", "space", "geography", "general"], category_ids=[31, 32, 33, 34],
        questions=QUESTIONS_DISCOVERY, first_question_id=301, tips=[0]),
]

# The built-in default questions: the discovery questions in English, codes 1 to 4.
DEFAULT_CATEGORIES = ["animals", "space", "geography", "general"]

# --------------------------------------------------------------------------------------------
# Pictures

FONT = {
    "0": "01110 10001 10011 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11111 00010 00100 00010 00001 10001 01110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110", "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110", "9": "01110 10001 10001 01111 00001 00010 01100",
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110", "D": "11100 10010 10001 10001 10001 10010 11100",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110", "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001", "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001", "N": "10001 10001 11001 10101 10011 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110", "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010", "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 10001 01010 00100 00100 00100", "Z": "11111 00001 00010 00100 01000 10000 11111",
    " ": "00000 00000 00000 00000 00000 00000 00000", "-": "00000 00000 00000 11111 00000 00000 00000",
    "?": "01110 10001 00001 00010 00100 00000 00100", "!": "00100 00100 00100 00100 00100 00000 00100",
}


class Canvas:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [list(colour) + [255] for _ in range(w * h)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y * self.w + x] = list(colour) + [255]

    def circle(self, cx, cy, r, colour):
        for y in range(max(0, cy - r), min(self.h, cy + r + 1)):
            for x in range(max(0, cx - r), min(self.w, cx + r + 1)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.px[y * self.w + x] = list(colour) + [255]

    def text(self, s, cx, cy, scale, colour):
        """Draws s centred on (cx, cy)."""
        width = len(s) * 6 * scale - scale
        x = cx - width // 2
        y = cy - 7 * scale // 2
        for ch in s:
            rows = FONT[ch].split()
            for ry, row in enumerate(rows):
                for rx, bit in enumerate(row):
                    if bit == "1":
                        self.rect(x + rx * scale, y + ry * scale, x + (rx + 1) * scale, y + (ry + 1) * scale, colour)
            x += 6 * scale

    def png(self):
        raw = bytearray()
        for y in range(self.h):
            raw.append(0)
            for p in self.px[y * self.w:(y + 1) * self.w]:
                raw.extend(p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


def light(c, f=0.45):
    return tuple(int(v + (255 - v) * f) for v in c)


def dark(c, f=0.45):
    return tuple(int(v * (1 - f)) for v in c)


def category_picture(code, cat, size=128):
    c = Canvas(size, size, cat["colour"])
    c.circle(size // 2, size * 2 // 5, size * 3 // 10, light(cat["colour"]))
    c.text(str(code), size // 2, size * 2 // 5, max(1, size // 16), (255, 255, 255))
    if size >= 96:
        c.rect(0, size * 3 // 4, size, size, dark(cat["colour"], 0.3))
        c.text(cat["label"], size // 2, size * 7 // 8, 2, (255, 255, 255))
    return c.png()


def question_picture(qid, cat):
    c = Canvas(256, 160, light(cat["colour"], 0.7))
    for i in range(0, 256, 32):
        c.rect(i, 0, i + 16, 160, light(cat["colour"], 0.55))
    c.circle(128, 80, 56, cat["colour"])
    c.text("Q" + str(qid), 128, 80, 4, (255, 255, 255))
    return c.png()


def campaign_pictures(camp):
    col = camp["colour"]
    out = {}
    c = Canvas(256, 128, col)
    c.rect(8, 8, 248, 120, light(col, 0.2))
    c.text(camp["label"], 128, 64, 4, (255, 255, 255))
    out["logo.png"] = c.png()
    c = Canvas(400, 300, dark(col, 0.2))
    for i in range(6):
        c.rect(0, i * 50, 400, i * 50 + 25, light(col, 0.08 * i))
    out["background.png"] = c.png()
    c = Canvas(270, 480, col)
    c.circle(135, 200, 100, light(col, 0.3))
    c.text(camp["label"], 135, 200, 4, (255, 255, 255))
    c.text("QUIZ BINGO", 135, 380, 3, light(col, 0.7))
    out["splash.png"] = c.png()
    c = Canvas(320, 240, light(col, 0.8))
    for col_i in range(4):
        for row in range(7):
            x, y = 40 + col_i * 62, 20 + row * 26
            c.rect(x, y, x + 54, y + 20, light(col, 0.3) if (col_i + row) % 3 else col)
    c.text("HOW TO PLAY", 160, 222, 2, dark(col))
    out["tutorial.png"] = c.png()
    return out


def tip_picture(n, col):
    c = Canvas(320, 180, light(col, 0.6))
    c.rect(0, 0, 320, 40, col)
    c.text("TIP " + str(n), 160, 20, 3, (255, 255, 255))
    c.circle(160, 112, 46, col)
    c.text("!", 160, 112, 6, (255, 255, 255))
    return c.png()


# --------------------------------------------------------------------------------------------
# Records

# --------------------------------------------------------------------------------------------
# Videos and spoken-comment bundles

def box(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


def full_box(kind, version, flags, payload):
    return box(kind, struct.pack(">I", (version << 24) | flags) + payload)


MATRIX = struct.pack(">9I", 0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000)


def video(colour, frames=4, size=8, frame_ms=500):
    """A small MP4 of uncompressed RGB frames ("raw " samples): a square fading to black."""
    w = h = size
    samples = []
    for f in range(frames):
        k = (frames - f) / frames
        px = bytes(int(c * k) for c in colour)
        samples.append(px * (w * h))
    duration = frames * frame_ms
    sample_size = len(samples[0])

    def moov(mdat_offset):
        stsd_entry = (b"\0" * 6 + struct.pack(">H", 1) + b"\0" * 16 + struct.pack(">HH", w, h)
                      + struct.pack(">II", 0x00480000, 0x00480000) + b"\0" * 4 + struct.pack(">H", 1)
                      + b"\0" * 32 + struct.pack(">Hh", 24, -1))
        stbl = box(b"stbl",
                   full_box(b"stsd", 0, 0, struct.pack(">I", 1) + box(b"raw ", stsd_entry))
                   + full_box(b"stts", 0, 0, struct.pack(">III", 1, frames, frame_ms))
                   + full_box(b"stsc", 0, 0, struct.pack(">IIII", 1, 1, frames, 1))
                   + full_box(b"stsz", 0, 0, struct.pack(">II", sample_size, frames))
                   + full_box(b"stco", 0, 0, struct.pack(">II", 1, mdat_offset)))
        dinf = box(b"dinf", full_box(b"dref", 0, 0, struct.pack(">I", 1) + full_box(b"url ", 0, 1, b"")))
        minf = box(b"minf", full_box(b"vmhd", 0, 1, b"\0" * 8) + dinf + stbl)
        mdia = box(b"mdia",
                   full_box(b"mdhd", 0, 0, struct.pack(">IIIIHH", 0, 0, 1000, duration, 0x55C4, 0))
                   + full_box(b"hdlr", 0, 0, b"\0" * 4 + b"vide" + b"\0" * 12 + b"VideoHandler\0")
                   + minf)
        tkhd = full_box(b"tkhd", 0, 3, struct.pack(">IIIII", 0, 0, 1, 0, duration) + b"\0" * 8
                        + struct.pack(">hhhH", 0, 0, 0, 0) + MATRIX + struct.pack(">II", w << 16, h << 16))
        mvhd = full_box(b"mvhd", 0, 0, struct.pack(">IIIIIH", 0, 0, 1000, duration, 0x00010000, 0x0100)
                        + b"\0" * 10 + MATRIX + b"\0" * 24 + struct.pack(">I", 2))
        return box(b"moov", mvhd + box(b"trak", tkhd + mdia))

    ftyp = box(b"ftyp", b"isom" + struct.pack(">I", 512) + b"isomiso2mp41")
    head = len(ftyp) + len(moov(0)) + 8
    return ftyp + moov(head) + box(b"mdat", b"".join(samples))


def place_right_answer(answers, n):
    """Moves the right answer (listed first) to a place that varies from question to question."""
    pos = (n * 7 + 3) % len(answers)
    rest = answers[1:]
    return rest[:pos] + [answers[0]] + rest[pos:], pos


def catalogue():
    campaigns = []
    for camp in CAMPAIGNS:
        langs, slug = camp["langs"], camp["slug"]
        media = f"{BASE}/media/{slug}"
        translations = [{
            "language": lang, "name": camp["titles"][lang], "description": camp["descs"][lang],
            "logo": f"{media}/logo.png", "backgroundImage": f"{media}/background.png",
            "splashScreenImage": f"{media}/splash.png", "tutorBonusGameImage": f"{media}/tutorial.png",
            "backgroundVideo": f"{media}/videos/bonus.mp4" if camp["videos"] else "",
            "serverTutorialVideo": f"{media}/videos/tutorVidServerSide.mp4" if camp["videos"] else "",
            "clientTutorialVideo": f"{media}/videos/client-tutorial.mp4" if camp["videos"] else "",
        } for lang in langs]
        characters = []
        for code, key in enumerate(camp["categories"], start=1):
            cat = CATEGORIES[key]
            characters.append({
                "name": cat["names"]["en"], "code": str(code), "image": f"{media}/characters/{code}.png",
                "translations": [{"language": lang, "name": cat["names"][lang], "description": cat["descs"][lang]}
                                 for lang in langs],
            })
        text_tips = [{"text": TEXT_TIPS[t]["en"],
                      "translations": [{"language": lang, "text": TEXT_TIPS[t][lang]} for lang in langs]}
                     for t in camp["tips"]]
        image_tips = [{"name": f"tip{n}",
                       "translations": [{"language": lang, "image": f"{media}/tips/tip{n}.png"} for lang in langs]}
                      for n in (1, 2)]
        ui_texts = [{"identifier": ident, "translations": [{"language": lang, "text": texts[lang]} for lang in langs]}
                    for ident, texts in screen_texts(camp)]
        questions = []
        n = 0
        # Categories take turns, so the catalogue order is not the order of the category codes.
        tables = [camp["questions"][key] for key in camp["categories"]]
        for round_i in range(max(len(t) for t in tables)):
            for ci, table in enumerate(tables):
                if round_i >= len(table):
                    continue
                key = camp["categories"][ci]
                cat = CATEGORIES[key]
                text, answers = table[round_i]
                qid = camp["first_question_id"] + n
                image = f"{media}/questions/{qid}.png" if n % 4 == 1 else ""
                video = f"{media}/questions/{qid}.mp4" if camp["videos"] and n % 9 == 4 else ""
                answers = [a if isinstance(a, dict) else same(a) for a in answers]
                placed, right = place_right_answer(answers, n)
                questions.append({
                    "id": qid, "question": text["en"],
                    "translations": [{"language": lang, "text": text[lang], "image": image, "video": video}
                                     for lang in langs],
                    "category": {"id": camp["category_ids"][ci], "name": cat["names"]["en"],
                                 "translations": [{"language": lang, "name": cat["names"][lang]} for lang in langs]},
                    "answers": [{"answer": a["en"], "isCorrect": i == right,
                                 "translations": [{"language": lang, "answer": a[lang]} for lang in langs]}
                                for i, a in enumerate(placed)],
                })
                n += 1
        campaigns.append({
            "id": camp["id"], "name": camp["name"], "adsActive": camp["ads"],
            "voicesBundleLink": f"{BASE}/distancelearning/voicesbundlesstorage/en/voices" if camp["voices"] else "",
            "isVoiceChatAvailable": camp["voice"], "distributionModel": camp["model"],
            "compatibleGames": camp["games"], "translations": translations, "characters": characters,
            "textTips": text_tips, "videoTips": video_tips(camp, media, langs), "imageTips": image_tips, "userInterfaceTexts": ui_texts,
            "questions": questions,
        })
    return {"campaigns": campaigns}


def default_questions():
    out = []
    n = 0
    for code, key in enumerate(DEFAULT_CATEGORIES, start=1):
        cat = CATEGORIES[key]
        for text, answers in QUESTIONS_DISCOVERY[key]:
            answers = [a if isinstance(a, dict) else same(a) for a in answers]
            placed, right = place_right_answer(answers, n)
            out.append({
                "id": n + 1, "question": text["en"], "index": 0, "categoryID": code,
                "categoryName": cat["names"]["en"], "typeIndex": code, "catgryCode": str(code),
                "answers": [{"answer": a["en"], "isCorrect": i == right} for i, a in enumerate(placed)],
                "audio": None, "videoPath": None, "spritePath": None, "quest_sprite": None,
                "rightAnswer": right, "bonus": 0.0, "time": 0.0,
            })
            n += 1
    return {"questionList": out}

# --------------------------------------------------------------------------------------------
# Spoken-comment bundles: one per language, a zip of "manifest.json" (the holder object's name
# and its seven clip lists) and short spoken WAV clips. The clips are spoken by espeak-ng at
# generation time and thinned to 11025 Hz 8-bit mono, so the committed bundles stay small.
# Without espeak-ng the bundles are neither written nor checked.

VOICE_LISTS = {
    "correctAnswerVoices": [T("Correct!", "صحيح!", "Правилно!", "Corect!", "Верно!"),
                            T("Well done.", "أحسنت.", "Браво.", "Bravo.", "Молодец.")],
    "wrongAnswerVoices": [T("Not quite.", "ليس تماما.", "Не съвсем.", "Nu chiar.", "Не совсем."),
                          T("Wrong answer.", "إجابة خاطئة.", "Грешен отговор.", "Răspuns greșit.", "Неверный ответ.")],
    "scorredPerfectVoices": [T("Perfect streak!", "سلسلة مثالية!", "Перфектна серия!", "Serie perfectă!",
                               "Идеальная серия!")],
    "scorredOkayVoices": [T("Two in a row.", "اثنتان على التوالي.", "Две поред.", "Două la rând.", "Два подряд.")],
    "scorredBadlyVoices": [T("Keep trying.", "واصل المحاولة.", "Опитай пак.", "Mai încearcă.", "Не сдавайся.")],
    "correctAnswerAfterSeveralWrongVoices": [T("Back on track!", "عدت إلى المسار!", "Отново в играта!",
                                               "Din nou pe drumul cel bun!", "Снова в игре!")],
    "startGameVoices": [T("Let's play!", "هيا نلعب!", "Да играем!", "Să jucăm!", "Давай играть!")],
}


def spoken_clip(text, lang):
    """A WAV clip of text spoken in lang, 11025 Hz 8-bit mono; None without espeak-ng."""
    import shutil
    import subprocess
    import tempfile
    import wave
    if not shutil.which("espeak-ng"):
        return None
    with tempfile.TemporaryDirectory() as tmp:
        path = Path(tmp) / "clip.wav"
        subprocess.run(["espeak-ng", "-v", lang, "-s", "150", "-w", str(path), text], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with wave.open(str(path), "rb") as w:
            rate, width, channels = w.getframerate(), w.getsampwidth(), w.getnchannels()
            frames = w.readframes(w.getnframes())
    if width != 2 or channels != 1:
        raise SystemExit(f"espeak-ng gave an unexpected WAV ({width * 8}-bit, {channels} channels)")
    samples = struct.unpack(f"<{len(frames) // 2}h", frames)
    step = max(1, rate // 11025)
    # Averaging each group keeps the thinning from folding high tones into the speech band.
    thinned = [sum(samples[i:i + step]) // step for i in range(0, len(samples) - step + 1, step)]
    data = bytes((v >> 8) + 128 for v in thinned)
    out_rate = rate // step
    fmt = struct.pack("<HHIIHH", 1, 1, out_rate, out_rate, 1, 8)
    pad = b"\0" if len(data) % 2 else b""
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data) + len(pad)) + b"WAVE"
            + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data + pad)


def spoken_comment_bundle(lang):
    """The bundle of one language as zip bytes, or None without espeak-ng."""
    import io
    import zipfile
    manifest = {"object": "VoicesHolder", "language": lang}
    clips = []
    for field, phrases in VOICE_LISTS.items():
        names = []
        for n, phrase in enumerate(phrases, start=1):
            clip = spoken_clip(phrase[lang], lang)
            if clip is None:
                return None
            name = f"{field}-{n}.wav"
            names.append(name)
            clips.append((name, clip))
        manifest[field] = names
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data in [("manifest.json", dump(manifest))] + clips:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    return out.getvalue()


def spoken_comment_files():
    out = {}
    for lang in LANGS:
        bundle = spoken_comment_bundle(lang)
        if bundle is None:
            print("espeak-ng is missing: the spoken-comment bundles are left as they are", file=sys.stderr)
            return {}
        out[f"samples/content/distancelearning/voicesbundlesstorage/{lang}/voices"] = bundle
    return out



def dump(obj):
    return (json.dumps(obj, ensure_ascii=False, indent=2) + "\n").encode("utf-8")


def files():
    out = {}
    out["resources/Quiz/DefaultQuestions.json"] = dump(default_questions())
    for code, key in enumerate(DEFAULT_CATEGORIES, start=1):
        out[f"resources/Quiz/Categories/{code}.png"] = category_picture(code, CATEGORIES[key])
        out[f"resources/Quiz/Categories/Icons/{code}.png"] = category_picture(code, CATEGORIES[key], 48)
    out["resources/Quiz/UIText.json"] = dump({"textContent": [texts["en"] for _, texts in screen_texts()]})
    out[f"samples/content/remotesettings/{REMOTE_SETTINGS_ENVIRONMENT}.json"] = dump(REMOTE_SETTINGS)
    cat = catalogue()
    out["samples/content/api/v1/campaigns.json"] = dump(cat)
    for camp, data in zip(CAMPAIGNS, cat["campaigns"]):
        root = f"samples/content/media/{camp['slug']}"
        for name, png in campaign_pictures(camp).items():
            out[f"{root}/{name}"] = png
        for code, key in enumerate(camp["categories"], start=1):
            out[f"{root}/characters/{code}.png"] = category_picture(code, CATEGORIES[key])
        for n in (1, 2):
            out[f"{root}/tips/tip{n}.png"] = tip_picture(n, camp["colour"])
        if camp["videos"]:
            out[f"{root}/videos/bonus.mp4"] = video(camp["colour"])
            out[f"{root}/videos/client-tutorial.mp4"] = video(light(camp["colour"]), frames=6)
            out[f"{root}/videos/tutorVidServerSide.mp4"] = video(dark(camp["colour"]), frames=6)
        by_name = {CATEGORIES[k]["names"]["en"]: CATEGORIES[k] for k in camp["categories"]}
        for q in data["questions"]:
            if q["translations"][0]["image"]:
                out[f"{root}/questions/{q['id']}.png"] = question_picture(q["id"], by_name[q["category"]["name"]])
            if q["translations"][0]["video"]:
                out[f"{root}/questions/{q['id']}.mp4"] = video(by_name[q["category"]["name"]]["colour"], frames=3)
    for lang in LANGS:
        out[f"samples/content/termsandConditions/{lang}.txt"] = TERMS[lang].encode("utf-8")
        out[f"samples/content/privacypolicy/{lang}.txt"] = PRIVACY[lang].encode("utf-8")
    out.update(spoken_comment_files())
    return out


def main(argv):
    check = "--check" in argv[1:]
    stale = []
    for rel, data in sorted(files().items()):
        path = ROOT / rel
        if check:
            if not path.exists() or path.read_bytes() != data:
                stale.append(rel)
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        if not path.exists() or path.read_bytes() != data:
            path.write_bytes(data)
    if stale:
        print("out of date (run scripts/gen-content.py):\n  " + "\n  ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
