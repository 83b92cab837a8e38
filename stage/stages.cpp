// The nine built-in stages: flags, legend (in entry order), sign texts and map, one record per
// stage. "#", "m", "M", "*" and "@" keep their fixed meaning whatever a legend says; every other
// map character is looked up in that stage's own legend. Sign texts are UTF-8, "$" separates
// lines, and an empty text or a null ends the list.
#include "actors/actor.h"
#include "actors/kinds.h"
#include "stage/stage.h"

// clang-format off
const StageRecord stageTable[STAGE_COUNT] = {
    // Stage index 0, shown as stage 1.
    {
        .backgroundIndex = 0,  // forest
        .bossStage = 0,
        .legend = {
            // key  cell              spawn type     spawn kind
            {'m', CELL_SIGN_0,       0,             0},
            {'M', CELL_SIGN_1,       0,             0},
            {'J', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_HOPPER},
        },
        .signTexts = {
            "＊危険＊$　$部外者以外$立入禁止",
            "　$もしやあなたは部外者ではないか？",
            "",
            nullptr,
            nullptr,
        },
        .mapRows = {
            "####################",
            "#                  #",
            "#                  #",
            "#                  #",
            "#                  #",
            "#                  #",
            "#                  #",
            "#                  #",
            "#MJ    *      **   #",
            "#################  #",
            "#               #  #",
            "#               ## #",
            "#                  #",
            "# @    *    *  m   #",
            "####################",
        },
    },
    // Stage index 1, shown as stage 2.
    {
        .backgroundIndex = 0,  // forest
        .bossStage = 0,
        .legend = {
            // key  cell              spawn type     spawn kind
            {'m', CELL_SIGN_0,       0,             0},
            {'M', CELL_SIGN_1,       0,             0},
            {'J', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_HOPPER},
            {'S', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_CHARGER},
            {'T', CELL_HIDDEN_TRAP,  0,             0},
            {'%', CELL_BREAKABLE,    0,             0},
        },
        .signTexts = {
            "無茶なポムリ狩りで腰を痛めないように気をつけましょう$",
            "よくがんばりましたね$　$タイトル画面で C を押すと$何かが起こるかもしれない$ということを教えてあげます。",
            "",
            nullptr,
            nullptr,
        },
        .mapRows = {
            "####################",
            "#M                ##",
            "################# ##",
            "#                 ##",
            "# ###############T##",
            "#                ###",
            "##              ####",
            "#               #  #",
            "#  S   J      J*# @#",
            "##########   #### ##",
            "#          %%####  #",
            "# ########%%    %# #",
            "#                # #",
            "# **  J *J  J    m #",
            "####################",
        },
    },
    // Stage index 2, shown as stage 3.
    {
        .backgroundIndex = 0,  // forest
        .bossStage = 0,
        .legend = {
            // key  cell              spawn type     spawn kind
            {'m', CELL_SIGN_0,       0,             0},
            {'M', CELL_SIGN_1,       0,             0},
            {'G', CELL_BLAST_BLOCK,  0,             0},
            {'%', CELL_CHOICE_WALL,  0,             0},
            {'1', CELL_EMPTY,        TYPE_ITEM,     ITEM_CHOICE_POOR_A},
            {'3', CELL_EMPTY,        TYPE_ITEM,     ITEM_CHOICE_POOR_B},
            {'j', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_HOPPER_CARRIER},
            {'J', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_HOPPER},
        },
        .signTexts = {
            "もも　くり　三年　○○　八年$『正しき選択をした者は乗り越えられない壁を壊して進む』$健闘を祈る",
            "この先には$言葉にすらできないザンギ役とサンジが潜んでいる。$　　$潜んでいない場合もある。",
            "",
            nullptr,
            nullptr,
        },
        .mapRows = {
            "####################",
            "#               #  #",
            "#        #      #  #",
            "#    m   G      G  #",
            "#    #  ###  ####  #",
            "#             %%%  #",
            "#             ###  #",
            "#   #         ###  #",
            "#             %##  #",
            "#             ###* #",
            "#  #          %##% #",
            "#             %##  #",
            "# @           ###  #",
            "###  1  J 3 j  GGM*#",
            "####################",
        },
    },
    // Stage index 3, shown as stage 4.
    {
        .backgroundIndex = 0,  // forest
        .bossStage = 0,
        .legend = {
            // key  cell              spawn type     spawn kind
            {'m', CELL_SIGN_0,       0,             0},
            {'M', CELL_SIGN_1,       0,             0},
            {'B', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_RING_BOMB},
            {'C', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_LINE_BOMB},
            {'S', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_CHARGER},
            {'J', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_HOPPER_BOMB},
            {'t', CELL_TRAP,         0,             0},
            {'e', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_RUNNER},
            {'%', CELL_BREAKABLE,    0,             0},
        },
        .signTexts = {
            "これは看板です",
            "これも看板です",
            "",
            nullptr,
            nullptr,
        },
        .mapRows = {
            "####################",
            "#  *e*            S#",
            "# ##################",
            "#C    B          # #",
            "########## ###%%   #",
            "####      t     *  #",
            "#@        #    ##  #",
            "#         ###      #",
            "#           ##     #",
            "#               #  #",
            "#               #  #",
            "#              ##  #",
            "#                  #",
            "#tt m B*   J   M tt#",
            "####################",
        },
    },
    // Stage index 4, shown as stage 5.
    {
        .backgroundIndex = 0,  // forest
        .bossStage = 0,
        .legend = {
            // key  cell              spawn type     spawn kind
            {'m', CELL_SIGN_0,       0,             0},
            {'a', CELL_PLAQUE_1,     0,             0},
            {'b', CELL_PLAQUE_2,     0,             0},
            {'c', CELL_PLAQUE_3,     0,             0},
            {'d', CELL_PLAQUE_4,     0,             0},
            {'1', CELL_PEDESTAL,     TYPE_ITEM,     ITEM_EXHIBIT_COW},
            {'2', CELL_PEDESTAL,     TYPE_ITEM,     ITEM_EXHIBIT_COMB},
            {'3', CELL_PEDESTAL,     TYPE_ITEM,     ITEM_EXHIBIT_TUNA},
            {'4', CELL_PEDESTAL,     TYPE_ITEM,     ITEM_EXHIBIT_PORTRAIT},
            {'[', CELL_HALL_WALL,    0,             0},
            {'.', CELL_BACKDROP,     0,             0},
            {'+', CELL_PEDESTAL,     0,             0},
            {'K', CELL_BACKDROP,     TYPE_ITEM,     ITEM_CHESTNUT},
        },
        .signTexts = {
            "[森林博物館]$　$開館時間 10:00～17:00$月曜は資料整理日につき休館",
            "[回転うし]$　$その回転の力は、ものすごく、はかりしれない。",
            "[回転くし]$　$その回転の力は、はかりしれず、ものすごい。",
            "[マグロ]",
            "肖像画[ヨモギ色の魔法使い]$　$彼女はモチやダンゴが好物なのに$頻繁に謎のダンゴを敵に投げつける、矛盾した存在だった。",
        },
        .mapRows = {
            "#   [[[[[[[[[[[[[[[[",
            "#   [[[[[[[[[[[[[[[[",
            "#   [[[[[[[[[[[[[[[[",
            "#   [[[[[[[[[[[[[[[[",
            "#   [[[[[[[[[[[[[[[[",
            "#   [..............[",
            "#   [..............[",
            "#   [..............[",
            "#   [.++++++++++++.[",
            "#   [.+1++2++3++4+.[",
            "#   [.++++++++++++.[",
            "#@ m...a..b..c..d.K[",
            "####[[[[[[[[[[[[[[[[",
            "####################",
            "####################",
        },
    },
    // Stage index 5, shown as stage 6.
    {
        .backgroundIndex = 0,  // forest
        .bossStage = 0,
        .legend = {
            // key  cell              spawn type     spawn kind
            {'m', CELL_SIGN_0,       0,             0},
            {'M', CELL_SIGN_1,       0,             0},
            {'t', CELL_TRAP,         0,             0},
            {'T', CELL_HIDDEN_TRAP,  0,             0},
            {'j', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_BOUNCER_VERTICAL},
            {'s', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_BOUNCER_HORIZONTAL},
            {'n', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_BOUNCER_DIAGONAL},
            {'e', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_RUNNER},
            {'1', CELL_EMPTY,        TYPE_ITEM,     ITEM_CHOICE_POOR_A},
            {'G', CELL_BLAST_BLOCK,  0,             0},
            {'%', CELL_BREAKABLE,    0,             0},
        },
        .signTexts = {
            "* WARNING *$危険ごすのご、はいらないごください",
            "逃げろ！$ほぺるッ！",
            "",
            nullptr,
            nullptr,
        },
        .mapRows = {
            "####################",
            "# * * *  *      j  #",
            "#   n              #",
            "#       j      ne1 #",
            "#           n   ## #",
            "#               j %#",
            "#               n G#",
            "#                 ##",
            "#    #       s  #  #",
            "#    #     s    #% #",
            "#               %# #",
            "#               j  #",
            "#      s       #  ##",
            "#t@m M  e      s  T#",
            "####################",
        },
    },
    // Stage index 6, shown as stage 7.
    {
        .backgroundIndex = 1,  // cave
        .bossStage = 0,
        .legend = {
            // key  cell              spawn type     spawn kind
            {'m', CELL_SIGN_0,       0,             0},
            {'D', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_BIG_CANNON},
            {'K', CELL_EMPTY,        TYPE_ITEM,     ITEM_CHESTNUT},
        },
        .signTexts = {
            "炎を斬る方法$　$刀を用意し、振り回し、刀身を炎にぶつける",
            "",
            "",
            nullptr,
            nullptr,
        },
        .mapRows = {
            "####################",
            "#   ################",
            "#       ############",
            "#             ######",
            "#                 ##",
            "#                  #",
            "#                  #",
            "#                  #",
            "#                  #",
            "#                  #",
            "#                  #",
            "#                  #",
            "#                  #",
            "#@ m         D    K#",
            "####################",
        },
    },
    // Stage index 7, shown as stage 8.
    {
        .backgroundIndex = 1,  // cave
        .bossStage = 0,
        .legend = {
            // key  cell              spawn type     spawn kind
            {'m', CELL_SIGN_0,       0,             0},
            {'M', CELL_SIGN_1,       0,             0},
            {'G', CELL_BLAST_BLOCK,  0,             0},
            {'j', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_HOPPER_CARRIER},
            {'D', CELL_EMPTY,        TYPE_HOSTILE,  HOSTILE_TRAP_CANNON},
            {'K', CELL_EMPTY,        TYPE_ITEM,     ITEM_CHESTNUT},
        },
        .signTexts = {
            "立ち止まって　考えろ",
            "←これは罠$止まるも退くも叩くも　そして避けるも怖れ$怖れるな$怖れを知らないものは獲るだろう(くりを)",
            "",
            nullptr,
            nullptr,
        },
        .mapRows = {
            "####################",
            "####################",
            "#     ##############",
            "#         ##########",
            "#             ######",
            "#               ####",
            "#                ###",
            "#                 ##",
            "#                 ##",
            "#                  #",
            "#       j          #",
            "#       G          #",
            "#       #          #",
            "#@m M        D    K#",
            "####################",
        },
    },
    // Stage index 8, shown as stage 9.
    {
        .backgroundIndex = 0,  // forest
        .bossStage = 1,
        .legend = {
            // key  cell              spawn type     spawn kind
            {'m', CELL_SIGN_0,       0,             0},
            {'%', CELL_EMPTY,        0,             0},
            {'t', CELL_TRAP,         0,             0},
            {'B', CELL_EMPTY,        SPAWN_BOSS,    0},
        },
        .signTexts = {
            "自殺用→$　$これを使うときあなたは$かなり情けとは無縁の気分になるだろう。",
            "",
            "",
            nullptr,
            nullptr,
        },
        .mapRows = {
            "%%%%%%%%%%%%%%%%%%%%",
            "%                  %",
            "%                  %",
            "%                  %",
            "%                  %",
            "%                  %",
            "%                  %",
            "%                  %",
            "%                  %",
            "%                  %",
            "%                  %",
            "%                  %",
            "%                  %",
            "%@           B    mt",
            "####################",
        },
    },
};
// clang-format on
