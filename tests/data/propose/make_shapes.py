#!/usr/bin/env python3
"""Writes the proposal's pages of the shapes real list pages take where a proposal goes wrong: a list whose links
go to many hosts or many sections, a list under headed sections, a board whose rows link to the thread, its
author, its last poster and its pages, release notes full of links, a long table, a list beside a longer menu
and a footer, a chapter list that grows at the bottom. Two sets, each page made up here (titles, names and
numbers come from the pools below): `shapes` is tuned on, `shapes-heldout` is kept out of the tuning and
measured on its own. The files are as make_corpus.py writes them (NAME.html and NAME.expect: the page's
address, its encoding, then one article a line, in page order: its address, a tab, its title as the page
writes it). Run from this folder with the set's name; the pages are committed."""

import os
import random
import sys

R = random.Random(38)

ZH_TOPIC = ["新能源汽车", "手机", "笔记本电脑", "房价", "地铁", "高考", "医保", "暴雨", "台风", "芯片", "大模型", "短视频",
            "外卖骑手", "养老金", "旅游", "演唱会", "足球联赛", "篮球", "电影票房", "快递", "直播带货", "无人机", "光伏",
            "图书馆", "志愿者", "垃圾分类", "老旧小区", "菜价", "共享单车", "博物馆"]
ZH_PLACE = ["北京", "上海", "广州", "深圳", "杭州", "成都", "武汉", "西安", "南京", "重庆", "苏州", "长沙", "郑州", "青岛",
            "厦门", "昆明", "沈阳", "大连", "合肥", "福州"]
ZH_VERB = ["发布", "推出", "启动", "调整", "回应", "公布", "上线", "暂停", "恢复", "试点", "升级", "召开", "通报", "开展"]
ZH_TAIL = ["新规", "最新进展", "专项行动", "实施方案", "年度报告", "调查结果", "优惠政策", "首批名单", "征求意见稿",
           "工作要点", "服务指南", "处理结果", "情况说明", "安排"]
ZH_ASK = ["求助", "分享", "讨论", "原创", "转帖", "提问", "晒图", "心得"]
ZH_BBS = ["这个问题困扰我好几天了", "有没有懂行的朋友帮忙看看", "第一次发帖请多关照", "用了三个月的真实感受",
          "到底值不值得买", "附详细步骤和截图", "跪求大神指点", "说说我的看法", "结果出乎意料", "大家怎么看",
          "终于搞定了", "踩坑记录", "长文慎入", "周末随手拍"]
EN_SUBJ = ["City council", "State regulators", "Local school board", "Researchers", "The county", "Transit agency",
           "A small startup", "Hospital officials", "Police", "The mayor", "Volunteers", "Developers", "Farmers",
           "Open-source maintainers", "The library"]
EN_VERB = ["approves", "rejects", "delays", "unveils", "questions", "expands", "cuts", "weighs", "launches",
           "settles", "revives", "pauses"]
EN_OBJ = ["plan for downtown parking", "budget for new bus routes", "rules on short-term rentals",
          "study of river pollution", "program to fix potholes", "deal with teachers union", "vote on school start times",
          "proposal for a bike lane", "funding for the food bank", "review of water rates", "contract for street lights",
          "lawsuit over zoning", "project to replace lead pipes", "tax break for new housing"]
EN_TECH = ["Rust", "SQLite", "Postgres", "Linux", "WebAssembly", "a tiny VM", "garbage collectors", "TCP", "DNS",
           "compilers", "Kubernetes", "a 6502 emulator", "text editors", "fonts", "CRDTs", "hash tables", "Unicode"]
EN_TECH_VERB = ["Writing", "Understanding", "Debugging", "Why I stopped using", "A tour of", "Notes on",
                "Lessons from building", "How we scaled", "The hidden cost of", "Rethinking", "Benchmarking"]
NAMES = ["alice", "bob", "carol", "dave", "erin", "frank", "grace", "heidi", "ivan", "judy", "mallory", "oscar",
         "peggy", "rupert", "sybil", "trent", "victor", "wendy"]
ZH_NAMES = ["小明", "老王", "阿杰", "晴天", "风中追风", "路人甲", "木子", "北方的狼", "一只猫", "大树", "清风", "橙子",
            "海边的卡夫卡", "夜猫子", "老李头"]


def zh_news():
    form = R.randint(0, 3)
    if form == 0:
        return "%s%s%s%s" % (R.choice(ZH_PLACE), R.choice(ZH_TOPIC), R.choice(ZH_VERB), R.choice(ZH_TAIL))
    if form == 1:
        return "%s%s：%s%s" % (R.choice(ZH_PLACE), R.choice(ZH_VERB), R.choice(ZH_TOPIC), R.choice(ZH_TAIL))
    if form == 2:
        return "%d家%s企业%s%s" % (R.randint(3, 90), R.choice(ZH_TOPIC), R.choice(ZH_VERB), R.choice(ZH_TAIL))
    return "“%s”%s%s，%s%s" % (R.choice(ZH_TOPIC), R.choice(ZH_VERB), R.choice(ZH_TAIL), R.choice(ZH_PLACE),
                             R.choice(ZH_VERB) + "在即")


def zh_post():
    if R.random() < 0.4:
        return "【%s】%s%s" % (R.choice(ZH_ASK), R.choice(ZH_TOPIC), R.choice(ZH_BBS))
    return "%s%s，%s" % (R.choice(ZH_TOPIC), R.choice(["相关", "的事", "问题", "体验"]), R.choice(ZH_BBS))


def en_news():
    return "%s %s %s" % (R.choice(EN_SUBJ), R.choice(EN_VERB), R.choice(EN_OBJ))


def en_tech():
    return "%s %s" % (R.choice(EN_TECH_VERB), R.choice(EN_TECH))


def slug(text):
    out = "".join(c.lower() if c.isalnum() and c.isascii() else "-" for c in text)
    while "--" in out:
        out = out.replace("--", "-")
    return out.strip("-")[:60]


def ids(n, lo, hi, descending=True):
    return sorted(R.sample(range(lo, hi), n), reverse=descending)


PAGES = {}


def fresh(make, used):
    """A title from make that the page does not show yet."""
    title = make()
    while title in used:
        title = make()
    used.add(title)
    return title


KNOWN = {}


def page(name, address, encoding, html, wanted, known=None):
    PAGES[name] = (address, encoding, html, wanted)
    if known:
        KNOWN[name] = known


# ------------------------------------------------------------------------------------------------------------
# Tuned on.

def aggregator_table_utf8(name):
    """A link aggregator laid out as one table: a story row linking out to its site (now and then to the
    aggregator's own discussion page), a row of points, poster, age, hide and comments, and a spacer row."""
    base = "https://news.example-yc.org/"
    hosts = ["example-blog.dev", "www.example-times.com", "github.example.com", "lwn.example.net", "example-research.org",
             "arstechnica.example.com", "www.example-youtube.com", "blog.example-rust.org", "example.substack.com"]
    rows, wanted, used = [], [], set()
    for k, item in enumerate(ids(30, 40100000, 40199999)):
        kind = R.random()
        if kind < 0.12:
            title = fresh(lambda: "Ask EN: " + R.choice(["How do you keep notes?", "What are you working on?", "Is it worth learning %s?" % R.choice(EN_TECH)]), used)
            href = base + "item?id=%d" % item
            site = ""
        else:
            title = fresh(lambda: en_tech() if R.random() < 0.6 else en_news(), used)
            host = R.choice(hosts)
            href = "https://%s/%s" % (host, slug(title) if R.random() < 0.8 else "watch?v=%s" % "".join(R.choice("AbcDef0123") for _ in range(8)))
            site = '<span class="sitebit comhead"> (<a href="from?site=%s"><span class="sitestr">%s</span></a>)</span>' % (host, host)
        who = R.choice(NAMES) + str(R.randint(1, 99))
        rows.append('<tr class="athing" id="%d">\n<td align="right" valign="top" class="title"><span class="rank">%d.</span></td><td valign="top" class="votelinks"><center>'
                    '<a id="up_%d" href="vote?id=%d&amp;how=up&amp;goto=news"><div class="votearrow" title="upvote"></div></a></center></td>'
                    '<td class="title"><span class="titleline"><a href="%s">%s</a>%s</span></td></tr>\n'
                    '<tr><td colspan="2"></td><td class="subtext"><span class="subline"><span class="score" id="score_%d">%d points</span> by <a href="user?id=%s" class="hnuser">%s</a> '
                    '<span class="age" title="2024-05-12T%02d:%02d:00"><a href="item?id=%d">%d hours ago</a></span> <span id="unv_%d"></span> | <a href="hide?id=%d&amp;goto=news">hide</a> | '
                    '<a href="item?id=%d">%d&nbsp;comments</a></span></td></tr>\n<tr class="spacer" style="height:5px"></tr>\n'
                    % (item, k + 1, item, item, href, title, site, item, R.randint(2, 900), who, who, R.randint(0, 12), R.randint(0, 59), item, R.randint(1, 12), item, item,
                       item, R.randint(0, 400)))
        wanted.append((href, title))
    html = ('<html lang="en" op="news"><head><meta name="referrer" content="origin"><meta name="viewport" content="width=device-width, initial-scale=1.0">'
            '<link rel="stylesheet" type="text/css" href="news.css?abc"><title>Example News</title></head><body><center><table id="hnmain" border="0" cellpadding="0" cellspacing="0" width="85%%" bgcolor="#f6f6ef">\n'
            '<tr><td bgcolor="#ff6600"><table border="0" cellpadding="0" cellspacing="0" width="100%%" style="padding:2px"><tr><td style="width:18px;padding-right:4px"><a href="https://news.example-yc.org"><img src="y18.svg" width="18" height="18" style="border:1px white solid; display:block"></a></td>'
            '<td style="line-height:12pt; height:10px;"><span class="pagetop"><b class="hnname"><a href="news">Example News</a></b>\n<a href="newest">new</a> | <a href="front">past</a> | <a href="newcomments">comments</a> | <a href="ask">ask</a> | <a href="show">show</a> | <a href="jobs">jobs</a> | <a href="submit" rel="nofollow">submit</a></span></td>'
            '<td style="text-align:right;padding-right:4px;"><span class="pagetop"><a href="login?goto=news">login</a></span></td></tr></table></td></tr>\n'
            '<tr id="pagespace" title="" style="height:10px"></tr><tr><td><table border="0" cellpadding="0" cellspacing="0" class="itemlist">\n%s'
            '<tr class="morespace" style="height:10px"></tr><tr><td colspan="2"></td><td class="title"><a href="?p=2" class="morelink" rel="next">More</a></td></tr>\n</table>\n</td></tr>\n'
            '<tr><td><img src="s.gif" height="10" width="0"><table width="100%%" cellspacing="0" cellpadding="1"><tr><td bgcolor="#ff6600"></td></tr></table><br>\n'
            '<center><span class="yclinks"><a href="newsguidelines.html">Guidelines</a> | <a href="newsfaq.html">FAQ</a> | <a href="lists">Lists</a> | <a href="https://github.example.com/example/API">API</a> | '
            '<a href="security.html">Security</a> | <a href="https://www.example-yc.com/legal">Legal</a> | <a href="https://www.example-yc.com/apply">Apply to EC</a> | <a href="mailto:news@example-yc.org">Contact</a></span><br><br>'
            '<form method="get" action="//search.example-yc.org/">Search: <input type="text" name="q" value="" size="17" autocorrect="off" spellcheck="false" autocapitalize="off" autocomplete="false"></form></center></td></tr>\n'
            '</table></center></body></html>\n' % "".join(rows))
    page(name, base + "news", "utf8", html, wanted)


def river_sections_utf8(name):
    """A tech site's river: cards from three sections, each card with its section, its headline, a dek, the
    author and a comment count, the headline's link also on the card's picture."""
    base = "https://www.example-technica.com/"
    sections = [("security", "Security"), ("ai", "AI"), ("gadgets", "Gadgets")]
    cards, wanted, used = [], [], set()
    for k in range(30):
        sec, label = R.choice(sections)
        gadget = lambda: "%s review: %s" % (R.choice(["Pixel", "Galaxy", "ThinkPad", "Kindle", "Steam Deck"]), R.choice(["good but pricey", "the one to beat", "a solid upgrade", "skip this one"]))
        title = fresh(lambda: (en_tech() if sec != "gadgets" else gadget()) + (": " + R.choice(["what we know", "an explainer", "update", "here is why"]) if R.random() < 0.25 else ""), used)
        href = "/%s/2024/05/%s/" % (sec, slug(title) + "-%d" % k)
        who = R.choice(["Dan Goodin", "Ashley Belanger", "Benj Edwards", "Andrew Cunningham", "Jennifer Ouellette", "Beth Mole"])
        cards.append('<article class="post-card" data-id="%d"><div class="post-card__media"><a href="%s" aria-hidden="true" tabindex="-1"><img src="/wp-content/uploads/2024/05/%d-640x360.jpg" alt=""></a></div>'
                     '<div class="post-card__body"><a class="post-card__section" href="/%s/">%s</a><h2 class="post-card__title"><a href="%s">%s</a></h2><p class="post-card__dek">%s.</p>'
                     '<footer class="post-card__meta"><a class="post-card__author" href="/author/%s/">%s</a> <time datetime="2024-05-%02dT%02d:%02d:00Z">5/%d/2024, %d:%02d AM</time>'
                     ' <a class="post-card__comments" href="%s#comments" title="%d comments">%d</a></footer></div></article>\n'
                     % (2024000 - k, href, k, sec, label, href, title, en_news(), slug(who), who, 12 - k // 10, 11 - (k % 10), R.randint(0, 59), 12 - k // 10, 11 - (k % 10), R.randint(0, 59),
                        href, R.randint(0, 500), R.randint(0, 500)))
        wanted.append((base + href[1:], title))
    most = "".join('<li><a href="/%s/2024/05/%s/"><span class="count">%d</span> %s</a></li>' % (R.choice(sections)[0], slug(t), i + 1, t) for i, t in enumerate([en_tech() for _ in range(8)]))
    html = ('<!doctype html>\n<html lang="en-US">\n<head>\n<meta charset="utf-8">\n<title>Example Technica</title>\n</head>\n<body>\n'
            '<header class="site-header"><a class="site-logo" href="/">Example Technica</a><nav class="site-nav" aria-label="Sections"><ul>'
            + "".join('<li><a href="/%s/">%s</a></li>' % s for s in sections) +
            '<li><a href="/science/">Science</a></li><li><a href="/cars/">Cars</a></li><li><a href="/culture/">Culture</a></li><li><a href="/store/">Store</a></li></ul></nav>'
            '<a class="subscribe" href="/store/product/subscriptions/">Subscribe</a> <a href="/civis/login">Sign in</a></header>\n'
            '<div class="page"><main id="main"><section class="river" aria-label="Latest stories"><h2 class="river__heading">Latest</h2>\n%s</section>\n'
            '<nav class="pagination"><a class="next" href="/page/2/">Older stories</a></nav></main>\n'
            '<aside class="sidebar"><section class="most-read"><h3>Most Read</h3><ol>%s</ol></section></aside></div>\n'
            '<footer class="site-footer"><ul><li><a href="/about-us/">About us</a></li><li><a href="/staff-directory/">Staff directory</a></li><li><a href="/contact-us/">Contact us</a></li>'
            '<li><a href="/advertise-with-us/">Advertise with us</a></li><li><a href="/reprints/">Reprints</a></li></ul></footer>\n</body>\n</html>\n'
            % ("".join(cards), most))
    page(name, base, "utf8", html, wanted)


def dated_blog_utf8(name):
    """A blog of the old kind: its posts under a heading per day, one to three posts a day."""
    base = "https://notes.example-spot.com/"
    outers, wanted = [], []
    day = 28
    pid = 7123456789012345678
    for d in range(9):
        posts = []
        for _ in range(R.choice([1, 1, 2, 3])):
            title = R.choice([en_tech(), en_news(), "Weekend links", "Reading list for May", "A note on " + R.choice(EN_TECH)])
            while any(title == t for _, t in wanted):
                title = en_tech() + " (part %d)" % R.randint(2, 5)
            href = "https://notes.example-spot.com/2024/05/%s.html" % slug(title)
            pid -= R.randint(10 ** 9, 10 ** 10)
            posts.append('<div class="post-outer"><div class="post hentry uncustomized-post-template" itemprop="blogPost" itemscope="itemscope" itemtype="http://schema.org/BlogPosting">'
                         '<a name="%d"></a><h3 class="post-title entry-title" itemprop="name"><a href="%s">%s</a></h3>'
                         '<div class="post-header"><div class="post-header-line-1"></div></div><div class="post-body entry-content" id="post-body-%d" itemprop="description articleBody">%s. %s.</div>'
                         '<div class="post-footer"><div class="post-footer-line post-footer-line-1"><span class="post-author vcard">Posted by <span class="fn" itemprop="author"><a class="g-profile" href="https://www.example-blogger.com/profile/0123" rel="author" title="author profile"><span itemprop="name">K. Example</span></a></span></span> '
                         '<span class="post-timestamp">at <meta content="%s" itemprop="url"><a class="timestamp-link" href="%s" rel="bookmark" title="permanent link"><abbr class="published" itemprop="datePublished" title="2024-05-%02dT09:12:00-07:00">9:12 AM</abbr></a></span> '
                         '<span class="post-comment-link"><a class="comment-link" href="%s#comment-form">%d comments</a></span></div>'
                         '<div class="post-footer-line post-footer-line-2"><span class="post-labels">Labels: <a href="https://notes.example-spot.com/search/label/%s" rel="tag">%s</a></span></div></div></div></div>\n'
                         % (pid, href, title, pid, en_news(), en_news(), href, href, day, href, R.randint(0, 12), R.choice(["rust", "notes", "links"]), R.choice(["rust", "notes", "links"])))
            wanted.append((href, title))
        outers.append('<div class="date-outer"><h2 class="date-header"><span>%s, May %d, 2024</span></h2><div class="date-posts">%s</div></div>\n'
                      % (R.choice(["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]), day, "".join(posts)))
        day -= R.randint(1, 3)
    archive = "".join('<li class="archivedate"><a class="post-count-link" href="https://notes.example-spot.com/2024/%02d/">%s</a> <span class="post-count" dir="ltr">(%d)</span></li>'
                      % (m, ["January", "February", "March", "April", "May"][m - 1], R.randint(3, 20)) for m in range(5, 0, -1))
    html = ('<!DOCTYPE html>\n<html class="v2" dir="ltr" lang="en">\n<head>\n<meta content="text/html; charset=UTF-8" http-equiv="Content-Type">\n<title>Field Notes</title>\n</head>\n'
            '<body class="loading">\n<div class="content"><div class="content-outer"><header><div class="header-outer"><div class="Header" id="Header1"><h1 class="title"><a href="https://notes.example-spot.com/">Field Notes</a></h1></div></div></header>\n'
            '<div class="main-outer"><div class="columns"><div class="main-inner"><div class="column-center-outer"><div class="main section" id="main"><div class="widget Blog" data-version="1" id="Blog1"><div class="blog-posts hfeed">\n%s</div>\n'
            '<div class="blog-pager" id="blog-pager"><span id="blog-pager-older-link"><a class="blog-pager-older-link" href="https://notes.example-spot.com/search?updated-max=2024-05-02" title="Older Posts">Older Posts</a></span>'
            '<a class="home-link" href="https://notes.example-spot.com/">Home</a></div></div></div></div>\n'
            '<div class="column-right-outer"><div class="sidebar section" id="sidebar-right-1"><div class="widget BlogArchive" id="BlogArchive1"><h2>Blog Archive</h2><ul class="hierarchy">%s</ul></div></div></div></div></div></div>\n'
            '<footer><div class="footer-outer">Powered by <a href="https://www.example-blogger.com" target="_blank">Blogger</a>.</div></footer></div></div>\n</body>\n</html>\n'
            % ("".join(outers), archive))
    page(name, base, "utf8", html, wanted)


def monthly_archive_utf8(name):
    """An archive page: the posts of each month in a list of their own under the month's heading."""
    base = "https://example-writes.net/"
    parts, wanted, used = [], [], set()
    for month, count in [("May", 8), ("April", 6), ("March", 7)]:
        m = {"May": 5, "April": 4, "March": 3}[month]
        lis = []
        for d in sorted(R.sample(range(1, 29), count), reverse=True):
            title = fresh(lambda: R.choice([en_tech(), en_news(), "Weeknotes %d" % R.randint(100, 200)]), used)
            href = "/2024/%02d/%02d/%s/" % (m, d, slug(title))
            lis.append('<li><time datetime="2024-%02d-%02d">%s %d</time> &middot; <a href="%s">%s</a></li>' % (m, d, month[:3], d, href, title))
            wanted.append((base + href[1:], title))
        parts.append('<h2 id="%s-2024">%s 2024</h2>\n<ul class="archive-list">\n%s\n</ul>\n' % (month.lower(), month, "\n".join(lis)))
    html = ('<!DOCTYPE html>\n<html lang="en">\n<head><meta charset="utf-8"><title>Archive — Example Writes</title></head>\n<body>\n'
            '<header><a href="/" class="home">Example Writes</a><nav><a href="/archive/">Archive</a> <a href="/about/">About</a> <a href="/feed.xml">Feed</a></nav></header>\n'
            '<main><article class="page"><h1>Archive</h1><div class="entry-content">\n%s</div></article></main>\n'
            '<footer><p>Written by a person. <a href="/colophon/">Colophon</a></p></footer>\n</body>\n</html>\n' % "".join(parts))
    page(name, base + "archive/", "utf8", html, wanted)


def board_lastpost_gbk(name):
    """A GBK board: each row links to its thread from the title and its page numbers, to the author, and in
    the last-reply column to the last poster and the thread's last page; highlighted titles carry a class of
    their own, and two pinned rows stand on top."""
    base = "http://bbs.example-pw.net/"
    rows, wanted = [], []
    for tid in ids(2, 1000, 5000):
        rows.append('<tr class="tr3 topic-top"><td class="icon"><img src="/images/thread/headtopic_3.gif" alt="置顶帖"></td><td class="subject"><a href="/thread/%d.html" class="subject_t">%s</a></td>'
                    '<td class="author"><a href="/u/1" class="user">管理员</a><br><span class="date">2022-03-01</span></td><td class="num">0/%d</td>'
                    '<td class="lastpost"><a href="/u/1" class="user">管理员</a><br><a href="/thread/%d.html#last" class="date">2022-03-01 09:00</a></td></tr>\n'
                    % (tid, "[公告]" + zh_news(), R.randint(1000, 9999), tid))
    for k, tid in enumerate(ids(30, 200000, 260000)):
        title = zh_post()
        cls = "subject_t" if R.random() < 0.75 else R.choice(["subject_t s_red", "subject_t s_bold"])
        n = R.choice([1, 1, 1, 2, 3, 6])
        pages = ""
        if n > 1:
            pages = ' <span class="tpage">[ ' + " ".join('<a href="/thread/%d-%d.html">%d</a>' % (tid, p, p) for p in range(2, n + 1)) + " ]</span>"
        author, last = R.choice(ZH_NAMES), R.choice(ZH_NAMES)
        rows.append('<tr class="tr3"><td class="icon"><img src="/images/thread/%s.gif"></td><td class="subject"><a href="/thread/%d.html" class="%s">%s</a>%s</td>'
                    '<td class="author"><a href="/u/%d" class="user">%s</a><br><span class="date">2024-05-%02d</span></td><td class="num">%d/%d</td>'
                    '<td class="lastpost"><a href="/u/%d" class="user">%s</a><br><a href="/thread/%d-%d.html#pid%d" class="date">2024-05-12 %02d:%02d</a></td></tr>\n'
                    % (R.choice(["topicnew", "topichot", "topic"]), tid, cls, title, pages, R.randint(100, 99999), author, R.randint(1, 12),
                       R.randint(0, 99), R.randint(100, 9999), R.randint(100, 99999), last, tid, n, R.randint(10 ** 6, 10 ** 7), 12 - k // 4, R.randint(0, 59)))
        wanted.append((base + "thread/%d.html" % tid, title))
    html = ('<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gbk">\n<title>摄影交流 - 示例论坛</title>\n</head>\n<body>\n'
            '<div id="head"><ul class="nav"><li><a href="/">论坛首页</a></li><li><a href="/search.php">搜索</a></li><li><a href="/member.php">会员</a></li><li><a href="/faq.php">帮助</a></li></ul>'
            '<div class="login"><a href="/login.php">登录</a> | <a href="/register.php">注册</a></div></div>\n'
            '<div id="breadCrumb"><a href="/">示例论坛</a> &raquo; <a href="/forum/5.html">摄影交流</a></div>\n'
            '<div class="pages"><b>1</b> <a href="/forum/5-2.html">2</a> <a href="/forum/5-3.html">3</a> <a href="/forum/5-2.html">下一页</a></div>\n'
            '<div class="t"><table width="100%%" class="threadlist"><tr class="th"><th colspan="2">主题</th><th>作者</th><th>回复/查看</th><th>最后回复</th></tr>\n%s</table></div>\n'
            '<div class="pages"><b>1</b> <a href="/forum/5-2.html">2</a> <a href="/forum/5-3.html">3</a></div>\n'
            '<div id="footer">Powered by 示例论坛程序 &copy; 2024</div>\n</body>\n</html>\n' % "".join(rows))
    page(name, base + "forum/5.html", "gbk", html, wanted)


def release_notes_utf8(name):
    """A code host's releases: each release's title link, and notes naming many pull requests and the
    people who wrote them."""
    base = "https://code.example-hub.com/"
    secs, wanted = [], []
    versions = ["v2.%d.%d" % (9 - k // 3, 3 - k % 3) for k in range(10)]
    for k, v in enumerate(versions):
        title = "%s%s" % (v, R.choice(["", "", ": faster startup", " – bug fixes", ": new plugin API"]))
        href = "/acme/widget/releases/tag/%s" % v
        notes = []
        for _ in range(R.randint(5, 10)):
            who = R.choice(NAMES)
            pr = R.randint(3000, 4200)
            notes.append('<li>%s by <a class="user-mention notranslate" data-hovercard-type="user" href="https://code.example-hub.com/%s">@%s</a> in '
                         '<a class="issue-link js-issue-link" data-hovercard-type="pull_request" href="https://code.example-hub.com/acme/widget/pull/%d">#%d</a></li>'
                         % (R.choice([en_tech(), "Fix crash when " + R.choice(["saving", "loading", "resizing"]), "Bump dependency to 1.%d" % R.randint(2, 9)]), who, who, pr, pr))
        newbie = R.choice(NAMES)
        commit = "".join(R.choice("0123456789abcdef") for _ in range(7))
        secs.append('<section aria-labelledby="hd-%s"><h2 class="sr-only" id="hd-%s">%s</h2><div class="d-flex flex-column flex-md-row my-5 flex-justify-center">'
                    '<div class="col-md-2 d-flex flex-md-column flex-row flex-wrap pr-md-6 mb-2 mb-md-0 flex-items-start pt-md-4"><div class="mb-2 f4 mr-1 mr-md-0 color-fg-muted">'
                    '<relative-time datetime="2024-%02d-%02dT10:00:00Z" class="no-wrap">May %d</relative-time></div>'
                    '<div class="mr-3 mr-md-0 d-flex"><a href="/acme/widget/tree/%s" class="Link Link--muted"><span class="ml-1 wb-break-all">%s</span></a></div>'
                    '<div class="mb-md-2 mr-3 mr-md-0"><a class="Link Link--muted" href="/acme/widget/commit/%s"><code class="f5 ml-1">%s</code></a></div></div>'
                    '<div class="col-md-9"><div class="Box"><div class="Box-body"><div class="d-flex flex-md-row flex-column"><div class="d-flex flex-row flex-1 mb-3 wb-break-word">'
                    '<div class="flex-1"><span data-view-component="true" class="f1 text-bold d-inline mr-3"><a href="%s" data-view-component="true" class="Link--primary Link">%s</a></span></div></div></div>'
                    '<div data-pjax="true" data-test-selector="body-content" data-view-component="true" class="markdown-body my-3"><h2>What\'s Changed</h2><ul>%s</ul>'
                    '<h2>New Contributors</h2><ul><li><a class="user-mention notranslate" href="https://code.example-hub.com/%s">@%s</a> made their first contribution in '
                    '<a class="issue-link js-issue-link" href="https://code.example-hub.com/acme/widget/pull/%d">#%d</a></li></ul>'
                    '<p><strong>Full Changelog</strong>: <a class="commit-link" href="https://code.example-hub.com/acme/widget/compare/%s...%s"><tt>%s...%s</tt></a></p></div></div>'
                    '<div data-view-component="true" class="Box-footer"><details><summary>Assets <span class="Counter">2</span></summary><ul><li><a href="/acme/widget/archive/refs/tags/%s.zip" rel="nofollow">Source code (zip)</a></li>'
                    '<li><a href="/acme/widget/archive/refs/tags/%s.tar.gz" rel="nofollow">Source code (tar.gz)</a></li></ul></details></div></div></div></div></section>\n'
                    % (v, v, v, 5 - k // 5, 28 - 2 * k, 28 - 2 * k, v, v, commit, commit, href, title, "".join(notes), newbie, newbie, R.randint(3000, 4200), R.randint(3000, 4200),
                       versions[k + 1] if k + 1 < len(versions) else "v2.5.0", v, versions[k + 1] if k + 1 < len(versions) else "v2.5.0", v, v, v))
        wanted.append((base + href[1:], title))
    html = ('<!DOCTYPE html>\n<html lang="en" data-color-mode="auto">\n<head>\n<meta charset="utf-8">\n<title>Releases · acme/widget</title>\n</head>\n<body class="logged-out env-production page-responsive">\n'
            '<header class="HeaderMktg header-logged-out"><nav aria-label="Global"><ul class="list-style-none"><li><a href="/features">Product</a></li><li><a href="/solutions">Solutions</a></li>'
            '<li><a href="/resources">Resources</a></li><li><a href="/open-source">Open Source</a></li><li><a href="/enterprise">Enterprise</a></li><li><a href="/pricing">Pricing</a></li></ul></nav>'
            '<a href="/login?return_to=%%2Facme%%2Fwidget%%2Freleases">Sign in</a> <a href="/signup">Sign up</a></header>\n'
            '<main id="js-repo-pjax-container"><div id="repository-container-header"><strong itemprop="name"><a href="/acme/widget">widget</a></strong>'
            '<nav class="UnderlineNav" aria-label="Repository"><a href="/acme/widget">Code</a><a href="/acme/widget/issues">Issues</a><a href="/acme/widget/pulls">Pull requests</a><a href="/acme/widget/actions">Actions</a><a href="/acme/widget/security">Security</a></nav></div>\n'
            '<div class="container-xl clearfix new-discussion-timeline px-3 px-md-4 px-lg-5"><div id="release-list" data-pjax="">\n%s</div>\n'
            '<div class="paginate-container d-none d-sm-flex flex-sm-justify-center"><div role="navigation" class="pagination"><span class="previous_page disabled">Previous</span><a class="next_page" rel="next" href="/acme/widget/releases?page=2">Next</a></div></div></div></main>\n'
            '<footer class="footer"><ul><li><a href="https://docs.example-hub.com/site-policy/github-terms/github-terms-of-service">Terms</a></li><li><a href="https://docs.example-hub.com/site-policy/privacy-policies">Privacy</a></li>'
            '<li><a href="https://www.example-hubstatus.com/">Status</a></li><li><a href="https://docs.example-hub.com">Docs</a></li><li><a href="https://support.example-hub.com">Contact</a></li></ul></footer>\n'
            '</body>\n</html>\n' % "".join(secs))
    page(name, base + "acme/widget/releases", "utf8", html, wanted)


def version_table_utf8(name):
    """A language runtime's list of every release: a table of 210 rows, each with the release's page, its
    date, its download folder and its notes, beside six help links."""
    base = "https://www.example-lang.org/"
    releases = []
    for minor in range(12, 5, -1):
        for patch in range(R.randint(20, 35), -1, -1):
            releases.append((3, minor, patch))
    R.shuffle(releases)
    releases = releases[:210]
    rows, wanted = [], []
    day = 0
    for (ma, mi, pa) in releases:
        v = "%d.%d.%d" % (ma, mi, pa)
        href = "/downloads/release/lang-%d%d%d/" % (ma, mi, pa)
        title = "Lang %s" % v
        day += R.randint(3, 20)
        rows.append('<tr><td class="release-number"><a href="%s">%s</a></td><td class="release-date">%s</td>'
                    '<td class="release-download"><a href="/ftp/lang/%s/"><span aria-hidden="true" class="icon-download"></span> Download</a></td>'
                    '<td class="release-enhancements"><a href="https://docs.example-lang.org/release/%s/whatsnew/changelog.html">Release Notes</a></td></tr>\n'
                    % (href, title, "day %d" % day, v, v))
        wanted.append((base + href[1:], title))
    # The dates written as the site writes them, newest first down the table.
    months = ["Jan.", "Feb.", "March", "April", "May", "June", "July", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."]
    out = []
    total = day
    for r in rows:
        d = int(r.split("day ")[1].split("<")[0])
        age = d
        y = 2024 - age // 365
        rest = 365 - age % 365
        out.append(r.replace("day %d<" % d, "%s %d, %d<" % (months[min(11, rest // 31)], rest % 28 + 1, y)))
    help_links = "".join('<li><a href="/downloads/%s/">%s</a></li>' % (slug(t), t) for t in ["Source code", "Windows", "macOS", "Other platforms", "License", "Alternative implementations"])
    html = ('<!doctype html>\n<html class="no-js" lang="en">\n<head>\n<meta charset="utf-8">\n<title>Download Lang | Example-lang.org</title>\n</head>\n<body class="lang download">\n'
            '<div id="touchnav-wrapper"><header class="main-header" role="banner"><div class="container"><h1 class="site-headline"><a href="/"><img class="lang-logo" src="/static/img/lang-logo.png" alt="lang"></a></h1>'
            '<nav id="mainnav" class="lang-navigation main-navigation do-not-print" role="navigation"><ul class="navigation menu" role="menubar">'
            '<li class="tier-1 element-1"><a href="/about/">About</a></li><li class="tier-1 element-2"><a href="/downloads/">Downloads</a></li><li class="tier-1 element-3"><a href="/doc/">Documentation</a></li>'
            '<li class="tier-1 element-4"><a href="/community/">Community</a></li><li class="tier-1 element-5"><a href="/success-stories/">Success Stories</a></li><li class="tier-1 element-6"><a href="/blogs/">News</a></li></ul></nav></div></header>\n'
            '<div id="content" class="content-wrapper"><div class="container"><section class="main-content with-left-sidebar" role="main">'
            '<div class="row download-list-widget"><h2 class="widget-title">Looking for a specific release?</h2><p class="success-quote">Lang releases by version number:</p>\n'
            '<table class="release-table"><thead><tr><th>Release version</th><th>Release date</th><th></th><th>Click for more</th></tr></thead><tbody>\n%s</tbody></table></div></section>\n'
            '<aside class="left-sidebar" role="secondary"><div class="small-widget"><h3>Download for</h3><ul>%s</ul></div></aside></div></div>\n'
            '<footer id="site-map" class="main-footer" role="contentinfo"><div class="container"><p><small><span class="pre">Copyright &copy;2001-2024.</span> <a href="/psf-landing/">Example Lang Foundation</a> &nbsp;'
            '<span class="pre"><a href="/about/legal/">Legal Statements</a></span> &nbsp;<span class="pre"><a href="/privacy/">Privacy Policy</a></span></small></p></div></footer></div>\n</body>\n</html>\n'
            % ("".join(out), help_links))
    page(name, base + "downloads/", "utf8", html, wanted)


def portal_menu_gbk(name):
    """A GBK portal's section page: a menu of sixty links, a footer of thirty, a column of hot items, and the
    list of 24 items between them, each with its time."""
    base = "http://news.example-portal.com.cn/"
    menu_words = ["首页", "新闻", "国内", "国际", "社会", "军事", "财经", "股票", "基金", "理财", "科技", "手机", "数码", "汽车", "购车",
                  "房产", "家居", "教育", "考试", "健康", "旅游", "美食", "体育", "中超", "NBA", "娱乐", "明星", "电影", "电视", "音乐",
                  "游戏", "动漫", "女性", "时尚", "星座", "育儿", "历史", "文化", "读书", "佛学", "公益", "视频", "图片", "直播", "博客",
                  "论坛", "微博", "邮箱", "彩票", "天气", "地图", "导航", "招聘", "二手", "商城", "应用", "客户端", "English", "专题", "评论"]
    menu = "".join('<li><a href="http://%s.example-portal.com.cn/" target="_blank">%s</a></li>' % ("ch%d" % i, w) for i, w in enumerate(menu_words))
    lis, wanted = [], []
    for k, aid in enumerate(ids(24, 100000, 999999)):
        title = zh_news()
        href = "http://news.example-portal.com.cn/a/20240512/%06d.htm" % aid
        lis.append('<li><span class="time">05-12 %02d:%02d</span><a href="%s" target="_blank">%s</a></li>' % (22 - k // 2, R.randint(0, 59), href, title))
        wanted.append((href, title))
        if k % 6 == 5 and k < 23:
            lis.append('</ul><div class="line"></div><ul class="list14">')
    hot = "".join('<li><em>%d</em><a href="http://news.example-portal.com.cn/a/20240511/%06d.htm">%s</a></li>' % (i + 1, R.randint(100000, 999999), zh_news()[:9]) for i in range(10))
    foot = " | ".join('<a href="http://www.example-portal.com.cn/%s/">%s</a>' % ("f%d" % i, w) for i, w in enumerate(
        ["关于我们", "About Us", "联系我们", "广告服务", "诚聘英才", "网站律师", "隐私保护", "意见反馈", "网站地图", "帮助中心", "用户协议",
         "不良信息举报", "未成年人保护", "营业执照", "网络文化经营许可证", "增值电信业务经营许可证", "互联网新闻信息服务许可证", "广播电视节目制作经营许可证",
         "信息网络传播视听节目许可证", "药品信息服务资格证书", "出版物经营许可证", "网上有害信息举报", "举报电话", "举报邮箱", "公安备案", "ICP备案", "媒体合作",
         "开放平台", "投资者关系", "社会责任"]))
    html = ('<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN">\n<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gb2312" />\n'
            '<title>国内新闻_示例门户网</title>\n</head>\n<body>\n'
            '<div class="top-nav"><div class="w1000"><ul class="menu">%s</ul></div></div>\n'
            '<div class="w1000 crumbs"><a href="http://www.example-portal.com.cn/">示例门户</a> &gt; <a href="http://news.example-portal.com.cn/">新闻中心</a> &gt; 国内新闻</div>\n'
            '<div class="w1000 main"><div class="left"><h1 class="tit">国内新闻</h1><ul class="list14">%s</ul>\n'
            '<div class="pages"><a href="index_2.htm">下一页</a> <a href="index_50.htm">末页</a></div></div>\n'
            '<div class="right"><div class="hot"><h3>24小时热点</h3><ol>%s</ol></div></div></div>\n'
            '<div class="footer"><p>%s</p><p>Copyright &copy; 1998-2024 示例门户网 版权所有</p></div>\n</body>\n</html>\n'
            % (menu, "".join(lis), hot, foot))
    page(name, base + "guonei/", "gbk", html, wanted)


def chapters_gbk(name):
    """A GBK novel's page: one list of its chapters, oldest first, whose first twelve rows repeat the newest
    chapters, newest first, under a heading of their own."""
    base = "http://www.example-biqu.net/"
    nums = "零一二三四五六七八九"

    def zh_num(n):
        if n < 10:
            return nums[n]
        if n < 20:
            return "十" + (nums[n % 10] if n % 10 else "")
        if n < 100:
            return nums[n // 10] + "十" + (nums[n % 10] if n % 10 else "")
        rest = n % 100
        tail = "" if rest == 0 else ("零" + nums[rest] if rest < 10 else zh_num(rest) if rest >= 20 else "一" + zh_num(rest))
        return nums[n // 100] + "百" + tail

    chapters = []
    cid = 5012000
    for n in range(1, 241):
        cid += R.randint(1, 3)
        chapters.append((cid, "第%s章 %s" % (zh_num(n), R.choice(["风起青萍", "少年意气", "一剑西来", "山雨欲来", "故人重逢", "夜探古寺", "破而后立", "天外有天", "落子无悔", "雪夜归人", "大梦一场", "江湖再见"]))))
    latest = "".join('<dd><a href="/12_12345/%d.html">%s</a></dd>\n' % c for c in reversed(chapters[-12:]))
    full = "".join('<dd><a href="/12_12345/%d.html">%s</a></dd>\n' % c for c in chapters)
    html = ('<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">\n<html xmlns="http://www.w3.org/1999/xhtml">\n<head>\n'
            '<meta http-equiv="Content-Type" content="text/html; charset=gbk" />\n<title>剑来青山最新章节列表_剑来青山无弹窗_示例阁</title>\n</head>\n<body>\n'
            '<div id="wrapper"><div class="header"><div class="header_logo"><a href="http://www.example-biqu.net">示例阁</a></div></div>\n'
            '<div class="nav"><ul><li><a href="/">首页</a></li><li><a href="/xuanhuanxiaoshuo/">玄幻小说</a></li><li><a href="/xiuzhenxiaoshuo/">修真小说</a></li><li><a href="/dushixiaoshuo/">都市小说</a></li>'
            '<li><a href="/chuanyuexiaoshuo/">穿越小说</a></li><li><a href="/wangyouxiaoshuo/">网游小说</a></li><li><a href="/kehuanxiaoshuo/">科幻小说</a></li><li><a href="/paihangbang/">排行榜单</a></li></ul></div>\n'
            '<div class="box_con"><div class="con_top"><a href="/">示例阁</a> &gt; <a href="/xuanhuanxiaoshuo/">玄幻小说</a> &gt; 剑来青山最新章节列表</div>\n'
            '<div id="maininfo"><div id="info"><h1>剑来青山</h1><p>作&nbsp;&nbsp;&nbsp;&nbsp;者：青山</p><p>最后更新：2024-05-12 08:30:12</p><p>最新章节：<a href="/12_12345/%d.html">%s</a></p></div>'
            '<div id="intro"><p>少年离乡，一剑入江湖。</p></div></div></div>\n'
            '<div class="box_con"><div id="list"><dl>\n<dt>《剑来青山》最新章节（提示：已启用缓存技术，最新章节可能会延时显示，登录书架即可实时查看。）</dt>\n%s'
            '<dt>《剑来青山》正文卷</dt>\n%s</dl></div></div>\n'
            '<div class="footer"><div class="footer_cont"><p>《剑来青山》情节跌宕起伏、扣人心弦，是一本情节与文笔俱佳的玄幻小说，示例阁转载收集剑来青山最新章节。</p></div></div></div>\n'
            '</body>\n</html>\n' % (chapters[-1][0], chapters[-1][1], latest, full))
    page(name, base + "12_12345/", "gbk", html, [(base + "12_12345/%d.html" % c, t) for c, t in chapters])


def topics_among_articles_gbk(name):
    """A GBK news list with two topic pages among its articles, each a row like the others."""
    base = "http://www.example-daily.cn/"
    lis, wanted = [], []
    topics = R.sample([("2024全国两会", "lianghui2024"), ("聚焦高考", "gaokao"), ("防汛救灾进行时", "fangxun")], 2)
    for k, aid in enumerate(ids(26, 300000, 399999)):
        if k in (4, 15):
            topic, folder = topics[k // 15]
            title = "专题：" + topic
            href = "/zt/%s/" % folder
        else:
            title = zh_news()
            href = "/xw/2024-05/12/content_%d.htm" % aid
        lis.append('<li><a href="%s" target="_blank">%s</a><span class="date">2024-05-12</span></li>' % (href, title))
        wanted.append((base + href[1:], title))
    html = ('<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gbk">\n<title>要闻_示例日报网</title>\n</head>\n<body>\n'
            '<div class="top"><a href="/">首页</a> <a href="/xw/">新闻</a> <a href="/pl/">评论</a> <a href="/zt/">专题</a> <a href="/epaper/">数字报</a></div>\n'
            '<div class="main"><div class="main-left"><div class="column-title">要闻</div><ul class="news-list">%s</ul>\n'
            '<div class="page">1 <a href="/xw/index_2.htm">2</a> <a href="/xw/index_3.htm">3</a></div></div>\n'
            '<div class="main-right"><div class="zt-box"><h3>专题</h3><ul><li><a href="/zt/lianghui2024/"><img src="/zt/lh.jpg"></a></li><li><a href="/zt/gaokao/"><img src="/zt/gk.jpg"></a></li></ul></div></div></div>\n'
            '<div class="footer">示例日报社 版权所有</div>\n</body>\n</html>\n' % "".join(lis))
    page(name, base + "xw/", "gbk", html, wanted)


def day_river_gbk(name):
    """A GBK news river under a heading per day: each day's items in a list of their own, every row with its
    section's link before the headline and, after it, the poster and the comment count linking to the
    headline's own address; items from three sections, one of them on the site's finance host."""
    base = "https://www.example-rb.cn/"
    sections = [("gn", "国内"), ("sh", "社会"), ("cj", "财经")]
    days, wanted, used = [], [], set()
    doc = 8130000
    for day in (28, 27, 26, 25):
        rows = []
        for k in range(R.randint(6, 9)):
            folder, label = R.choice(sections)
            doc -= R.randint(2, 30)
            host = "https://finance.example-rb.cn/" if folder == "cj" else base
            href = "%s%s/2024/05-%02d/%d.shtml" % (host, folder, day, doc)
            title = fresh(zh_news, used)
            rows.append('<li><span class="lm">[<a href="/%s/">%s</a>]</span><a href="%s">%s</a><em><a href="/u/%d">%s</a> '
                        '<a href="%s#comment">%d</a> %02d:%02d</em></li>\n'
                        % (folder, label, href, title, R.randint(100, 999), R.choice(ZH_NAMES), href, R.randint(0, 300), 23 - k * 2, R.randint(0, 59)))
            wanted.append((href, title))
        days.append('<div class="day"><h2>2024年5月%d日</h2><ul class="list">\n%s</ul></div>\n' % (day, "".join(rows)))
    menu = "".join('<li><a href="/%s/">%s</a></li>' % s for s in sections + [("gj", "国际"), ("ty", "体育"), ("wh", "文化"), ("kj", "科技"), ("jk", "健康")])
    html = ('<!DOCTYPE html>\n<html>\n<head>\n<meta charset="gbk">\n<title>滚动新闻-示例日报网</title>\n</head>\n<body>\n'
            '<div class="nav"><ul>%s</ul></div>\n<div class="main">\n%s</div>\n'
            '<div class="footer"><a href="/about/">关于我们</a> | <a href="/contact/">联系我们</a></div>\n</body>\n</html>\n' % (menu, "".join(days)))
    page(name, base + "roll/", "gbk", html, wanted)


def tuning_shapes():
    R.seed(383)
    aggregator_table_utf8("aggregator-table-utf8")
    river_sections_utf8("river-sections-utf8")
    dated_blog_utf8("dated-blog-utf8")
    monthly_archive_utf8("monthly-archive-utf8")
    board_lastpost_gbk("board-lastpost-gbk")
    release_notes_utf8("release-notes-utf8")
    version_table_utf8("version-table-utf8")
    portal_menu_gbk("portal-menu-gbk")
    chapters_gbk("chapters-gbk")
    topics_among_articles_gbk("topics-among-articles-gbk")
    day_river_gbk("day-river-gbk")


# ------------------------------------------------------------------------------------------------------------
# Held out: written before the proposal was changed for these shapes, and never looked at while it was.

def hot_rank_gbk(name):
    """A GBK aggregator of trending topics: a table whose every row links to another site."""
    base = "https://rank.example-hot.cn/"
    sources = [("微博", "https://s.example-wb.com/weibo?q=%%23%s%%23&amp;t=31"), ("知乎", "https://www.example-zh.com/question/%d"),
               ("B站", "https://www.example-bili.com/video/BV1%s"), ("百度", "https://top.example-bd.com/s?wd=%s"),
               ("抖音", "https://www.example-dy.com/search/%s"), ("贴吧", "https://tieba.example-bd.com/p/%d")]
    rows, wanted = [], []
    used = set()
    for k in range(50):
        title = zh_news() if R.random() < 0.6 else zh_post().split("】")[-1]
        while title in used:
            title = zh_news()
        used.add(title)
        src, pattern = sources[k % len(sources)]
        if "%d" in pattern:
            href = pattern % R.randint(100000000, 999999999)
        else:
            href = pattern % "".join(R.choice("abcdefghijkLMNPQ0123456789") for _ in range(10))
        itemid = 48000 + R.randint(0, 99999)
        heat = "%d万" % R.randint(10, 999)
        rows.append('<tr><td class="al">%d.</td><td class="al"><a href="%s" target="_blank" rel="nofollow" itemid="%d">%s</a></td>'
                    '<td>%s</td><td class="al"><a href="/n/%s" class="src">%s</a></td><td class="ar"><a href="javascript:;" class="j-fav" data-id="%d">收藏</a></td></tr>\n'
                    % (k + 1, href, itemid, title, heat, "ab%dQ" % (k % 6), src, itemid))
        wanted.append((href.replace("&amp;", "&"), title))
    tabs = "".join('<a href="/n/ab%dQ"%s>%s</a>' % (i, ' class="active"' if i == 0 else "", s[0]) for i, s in enumerate(sources))
    html = ('<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="gbk">\n<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            '<title>今日热榜 - 全网热点聚合</title>\n<link rel="stylesheet" href="/static/css/main.css?v=20240501">\n'
            '<script>var _hmt = _hmt || []; window.NODES = ["weibo","zhihu"];</script>\n</head>\n<body>\n'
            '<div class="header"><div class="wrap"><div class="logo"><a href="/"><img src="/static/img/logo.png" alt="今日热榜"></a></div>\n'
            '<ul class="nav"><li><a href="/">首页</a></li><li><a href="/c/tech">科技</a></li><li><a href="/c/ent">娱乐</a></li><li><a href="/c/community">社区</a></li>'
            '<li><a href="/c/shopping">购物</a></li><li><a href="/c/finance">财经</a></li><li><a href="/c/dev">开发</a></li></ul>\n'
            '<div class="user"><a href="/login">登录</a> | <a href="/register">注册</a></div></div></div>\n'
            '<div class="wrap main"><div class="bc"><div class="bc-tab">%s</div>\n'
            '<div class="bc-cc"><div class="cc-dc"><div class="cc-dc-c">\n<table class="table">\n<tbody>\n%s</tbody>\n</table>\n</div></div></div>\n'
            '<div class="bc-tc">更新于 2024-05-12 10:31</div></div>\n'
            '<div class="side"><div class="box"><h3>关于本站</h3><p>每十分钟更新一次各大网站热榜。</p><a href="/about">了解更多</a></div></div></div>\n'
            '<div class="footer"><p>&copy; 2024 今日热榜 <a href="/about">关于</a> <a href="/feedback">反馈</a> <a href="https://beian.example-miit.cn/" target="_blank">京ICP备00000000号</a></p></div>\n'
            '</body>\n</html>\n' % (tabs, "".join(rows)))
    page(name, base, "gbk", html, wanted)


def river_portal_gbk(name):
    """A GBK news river: items under many section folders, on two hosts of the site, ten a block."""
    base = "https://www.example-xw.cn/"
    sections = [("gn", "国内"), ("gj", "国际"), ("sh", "社会"), ("cj", "财经"), ("ty", "体育"), ("wh", "文化")]
    items, wanted = [], []
    doc = 10219876
    minute = 59
    hour = 10
    for k in range(60):
        folder, label = R.choice(sections)
        doc -= R.randint(3, 40)
        minute -= R.randint(0, 3)
        if minute < 0:
            minute += 60
            hour -= 1
        host = "https://finance.example-xw.cn/" if folder == "cj" else base
        href = "%s%s/2024/05-12/%d.shtml" % (host, folder, doc)
        title = zh_news()
        items.append('<li><div class="dd_lm">[<a href="/%s.shtml">%s</a>]</div><div class="dd_bt"><a href="%s">%s</a></div><div class="dd_time">5-12 %d:%02d</div></li>\n'
                     % (folder, label, href, title, hour, minute))
        wanted.append((href, title))
        if k % 10 == 9:
            items.append('<li class="nocontent"></li>\n')
    html = ('<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">\n'
            '<html xmlns="http://www.w3.org/1999/xhtml">\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gb2312" />\n'
            '<title>滚动新闻-示例新闻网</title>\n<meta name="keywords" content="滚动新闻,即时新闻" />\n</head>\n<body>\n'
            '<div id="top_nav"><div class="nav_con"><a href="https://www.example-xw.cn/">首页</a><a href="/scroll-news/news1.html">滚动</a>'
            + "".join('<a href="/%s.shtml">%s</a>' % s for s in sections) +
            '<a href="https://finance.example-xw.cn/">财经频道</a><a href="/tp/">图片</a><a href="/shipin/">视频</a></div></div>\n'
            '<div class="w1000"><div class="location"><a href="/">首页</a> &gt; 滚动新闻</div>\n'
            '<div class="content_list">\n<ul>\n%s</ul>\n</div>\n'
            '<div id="pagediv"><span class="current">1</span><a href="news2.html">2</a><a href="news3.html">3</a><a href="news2.html">下一页</a></div>\n'
            '</div>\n<div id="bottom"><p><a href="/common/footer/intro.shtml">关于我们</a> | <a href="/common/footer/contact.shtml">联系我们</a> | '
            '<a href="/common/footer/law.shtml">法律声明</a></p><p>Copyright &copy;1999-2024 示例新闻网 All Rights Reserved</p></div>\n'
            '</body>\n</html>\n' % "".join(items))
    page(name, base + "scroll-news/news1.html", "gbk", html, wanted)


def category_blocks_utf8(name):
    """A blog's home page: its newest posts in blocks, one per category, each under its heading."""
    base = "https://blog.example-shu.cn/"
    cats = [("tech", "技术笔记"), ("read", "读书"), ("life", "生活随笔"), ("photo", "摄影")]
    pids = ids(28, 800, 2400)
    R.shuffle(pids)
    blocks, wanted = [], []
    for c, (slug_, label) in enumerate(cats):
        mine = sorted(pids[c * 7:(c + 1) * 7], reverse=True)
        lis = []
        for pid in mine:
            title = (R.choice(ZH_TOPIC) + R.choice(["的一点思考", "入门笔记", "踩坑记录", "读后感", "随手记", "小结", "这一年"])
                     + ("（%d）" % R.randint(2, 9) if R.random() < 0.2 else ""))
            href = "/archives/%d/" % pid
            lis.append('<li><a href="%s" title="%s">%s</a><time datetime="2024-0%d-%02d">%d-%02d</time></li>'
                       % (href, title, title, R.randint(1, 5), R.randint(1, 28), R.randint(1, 5), R.randint(1, 28)))
            wanted.append((base + href[1:], title))
        blocks.append('<section class="cat-block">\n<h2 class="cat-title"><a href="/category/%s/">%s</a><a class="more" href="/category/%s/">更多 &raquo;</a></h2>\n'
                      '<ul class="post-list">%s</ul>\n</section>\n' % (slug_, label, slug_, "".join(lis)))
    comments = "".join('<li><a href="/archives/%d/#comment-%d">%s</a>：%s</li>' % (R.choice(pids), R.randint(100, 999), R.choice(ZH_NAMES), R.choice(ZH_BBS)) for _ in range(6))
    tags = "".join('<a href="/tag/%s/" style="font-size:%dpx">%s</a> ' % (slug(t) or "t%d" % i, R.randint(12, 20), t) for i, t in enumerate(ZH_TOPIC[:14]))
    html = ('<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="UTF-8">\n<title>书影杂记 - 一个人的博客</title>\n'
            '<link rel="alternate" type="application/rss+xml" title="RSS" href="/feed/">\n</head>\n<body class="home">\n'
            '<header class="site-header"><h1 class="site-name"><a href="/">书影杂记</a></h1><p class="site-desc">读书、写代码、拍照片</p>\n'
            '<nav class="site-nav"><a href="/">首页</a><a href="/archives/">归档</a><a href="/links/">友链</a><a href="/about/">关于</a></nav></header>\n'
            '<div class="container"><main class="content">\n%s</main>\n'
            '<aside class="sidebar"><div class="widget"><h3>最新评论</h3><ul class="recent-comments">%s</ul></div>'
            '<div class="widget"><h3>标签</h3><div class="tagcloud">%s</div></div></aside></div>\n'
            '<footer class="site-footer">&copy; 2016-2024 书影杂记 · Powered by Typecho</footer>\n</body>\n</html>\n'
            % ("".join(blocks), comments, tags))
    page(name, base, "utf8", html, wanted)


def board_dvbbs_gbk(name):
    """An old GBK board: unquoted attributes, pinned rows marked 固顶, page links beside each title, the author,
    and the last reply's date and poster, each a link."""
    base = "http://bbs.example-dv.com/"
    rows, wanted = [], []
    for tid in ids(2, 1000, 9000):
        rows.append('<tr><td class=tablebody2 align=center width=32><img src="skins/default/topicface/ztop.gif" alt="固顶主题"></td>'
                    '<td class=tablebody1 width=*><font color=#FF0000>[固顶]</font> <a href="dispbbs.asp?boardid=2&Id=%d" title="%s">%s</a></td>'
                    '<td class=tablebody2 width=80 align=center><a href="dispuser.asp?id=1" target=_blank>版主</a></td><td class=tablebody1 width=64 align=center>3/1024</td>'
                    '<td align=left class=tablebody2 width=195>&nbsp;<a href="dispbbs.asp?Boardid=2&ID=%d&replyID=%d&skin=1#%d">2023-1-5 9:00</a>&nbsp;<font color=#FF0000>|</font>&nbsp;<a href="dispuser.asp?name=%s" target=_blank>%s</a></td></tr>\n'
                    % (tid, "本版规定", "本版规定及发帖须知" + str(tid % 7), tid, tid * 3, tid * 3, "版主", "版主"))
    for tid in ids(30, 300000, 500000):
        title = zh_post()
        pages = ""
        n = R.choice([0, 0, 0, 2, 3, 5])
        if n:
            pages = " " + " ".join('[<a href="dispbbs.asp?boardid=2&Id=%d&star=%d" title="第%d页"><b>%d</b></a>]' % (tid, p, p, p) for p in range(2, n + 1))
        poster = R.choice(ZH_NAMES)
        last = R.choice(ZH_NAMES)
        rid = tid * 3 + R.randint(1, 90)
        rows.append('<tr><td class=tablebody2 align=center width=32><img src="skins/default/topicface/%s.gif"></td>'
                    '<td class=tablebody1 width=*><img src="Skins/Default/topicface/face%d.gif" border=0> <a href="dispbbs.asp?boardid=2&Id=%d" title="%s">%s</a>%s</td>'
                    '<td class=tablebody2 width=80 align=center><a href="dispuser.asp?id=%d" target=_blank>%s</a></td><td class=tablebody1 width=64 align=center>%d/%d</td>'
                    '<td align=left class=tablebody2 width=195>&nbsp;<a href="dispbbs.asp?Boardid=2&ID=%d&replyID=%d&skin=1#%d">2024-5-%d %d:%02d</a>&nbsp;<font color=#FF0000>|</font>&nbsp;<a href="dispuser.asp?name=%s" target=_blank>%s</a></td></tr>\n'
                    % (R.choice(["folder", "hotfolder", "lockfolder"]), R.randint(1, 15), tid, title, title, pages, tid % 997, poster,
                       R.randint(0, 80), R.randint(80, 9000), tid, rid, rid, R.randint(1, 12), R.randint(0, 23), R.randint(0, 59), last, last))
        wanted.append((base + "dispbbs.asp?boardid=2&Id=%d" % tid, title))
    html = ('<html>\n<head>\n<meta http-equiv=Content-Type content="text/html; charset=gb2312">\n<title>电脑硬件 - 示例动网论坛</title>\n'
            '<link rel=stylesheet type=text/css href="skins/default/style.css">\n</head>\n<body leftmargin=0 topmargin=0>\n'
            '<table cellspacing=0 cellpadding=0 align=center border=0 width=98%%><tr><td width=100%% valign=top><a href="index.asp"><img src="skins/default/logo.gif" border=0></a></td></tr>'
            '<tr><td class=menutitle><a href="index.asp">论坛首页</a> | <a href="reg.asp">注册</a> | <a href="login.asp">登录</a> | <a href="query.asp">搜索</a> | <a href="boardhelp.asp">帮助</a></td></tr></table>\n'
            '<table cellpadding=3 cellspacing=1 class=tableborder1 align=center><tr><td class=tablebody1>&nbsp;<a href="index.asp">示例动网论坛</a> &raquo; <a href="list.asp?boardid=2">电脑硬件</a></td></tr></table>\n'
            '<table cellpadding=3 cellspacing=1 class=tableborder1 align=center>\n'
            '<tr><th height=25 width=32>状态</th><th width=*>主 题</th><th width=80>作 者</th><th width=64>回复/人气</th><th width=195>最后更新 | 回复人</th></tr>\n'
            '%s</table>\n'
            '<table border=0 cellpadding=0 cellspacing=3 width=98%% align=center><tr><td valign=middle>页次：<b>1</b>/<b>40</b>页 每页<b>30</b> 主题数<b>1200</b></td>'
            '<td valign=middle align=right>分页： <font face=webdings>9</font> <a href="list.asp?boardid=2&page=2">[2]</a> <a href="list.asp?boardid=2&page=3">[3]</a> <a href="list.asp?boardid=2&page=40"><font face=webdings>:</font></a></td></tr></table>\n'
            '<table cellspacing=0 cellpadding=0 align=center width=98%%><tr><td align=center class=copyright>Copyright &copy;2002-2024 示例动网论坛</td></tr></table>\n'
            '</body>\n</html>\n' % "".join(rows))
    page(name, base + "list.asp?boardid=2", "gbk", html, wanted)


def releases_gitea_utf8(name):
    """A self-hosted forge's releases: each release's title under its tag, and notes that link pull requests,
    commits and the people who wrote them, more links than there are releases."""
    base = "https://git.example-forge.org/"
    entries, wanted = [], []
    major, minor, patch = 3, 4, 9
    for k in range(12):
        tag = "v%d.%d.%d" % (major, minor, patch)
        title = ("%s %s" % (tag, R.choice(["", "– spring fixes", "(security)", "– faster sync", "– new importer", ""]))).strip()
        href = "/forge/app/releases/tag/%s" % tag
        notes = []
        for _ in range(R.randint(3, 7)):
            who = R.choice(NAMES)
            pr = R.randint(1000, 3000)
            notes.append('<li>%s (<a href="/forge/app/pulls/%d" class="ref-issue">#%d</a>) by <a href="/%s">@%s</a></li>'
                         % (en_tech(), pr, pr, who, who))
        commit = "".join(R.choice("0123456789abcdef") for _ in range(10))
        entries.append('<li id="%s" class="ui grid release-entry">\n<div class="meta"><a class="muted" href="/forge/app/src/tag/%s" rel="nofollow"><i class="octicon-tag"></i> %s</a>'
                       '<a class="muted gt-mono" href="/forge/app/src/commit/%s" rel="nofollow"><i class="octicon-git-commit"></i> %s</a></div>\n'
                       '<div class="ui twelve wide column detail"><div class="gt-df gt-ac gt-sb"><h4 class="release-list-title gt-word-break"><a href="%s">%s</a></h4></div>\n'
                       '<p class="text grey"><span class="author"><img class="ui avatar" src="/avatars/%d" alt=""> <a href="/%s">%s</a></span> released this <span class="time"><relative-time datetime="2024-%02d-%02dT10:00:00Z">2024-%02d-%02d</relative-time></span> '
                       '| <span class="ahead"><a href="/forge/app/compare/%s...main">%d commits</a> to main since this release</span></p>\n'
                       '<div class="markup desc"><h3>Changes</h3><ul>%s</ul></div>\n'
                       '<div class="download"><h2 class="ui header">Assets</h2><ul class="list"><li><a class="archive-link" href="/forge/app/archive/%s.zip" rel="nofollow">Source Code (ZIP)</a></li>'
                       '<li><a class="archive-link" href="/forge/app/archive/%s.tar.gz" rel="nofollow">Source Code (TAR.GZ)</a></li></ul></div></div>\n</li>\n'
                       % (tag, tag, tag, commit, commit[:7], href, title, k, R.choice(NAMES), R.choice(NAMES), 5 - k // 4, 28 - 2 * k, 5 - k // 4, 28 - 2 * k,
                          tag, R.randint(1, 90), "".join(notes), tag, tag))
        wanted.append((base + href[1:], title))
        patch -= 1
        if patch < 0:
            minor -= 1
            patch = R.randint(2, 5)
    html = ('<!DOCTYPE html>\n<html lang="en-US" class="theme-auto">\n<head>\n<meta charset="utf-8">\n<title>Releases - app - Example Forge</title>\n</head>\n<body>\n'
            '<div class="full height"><nav id="navbar" aria-label="Navigation bar"><div class="navbar-left ui secondary menu"><a class="item" href="/">Home</a>'
            '<a class="item" href="/explore/repos">Explore</a><a class="item" href="/help">Help</a></div><div class="navbar-right"><a class="item" href="/user/login">Sign In</a></div></nav>\n'
            '<div role="main" aria-label="Releases" class="page-content repository releases"><div class="header-wrapper"><div class="ui container"><div class="repo-header"><div class="repo-title">'
            '<a href="/forge">forge</a>/<a href="/forge/app">app</a></div></div></div>\n'
            '<div class="ui tabs container"><div class="ui tabular menu navbar"><a class="item" href="/forge/app">Code</a><a class="item" href="/forge/app/issues">Issues</a>'
            '<a class="item" href="/forge/app/pulls">Pull Requests</a><a class="active item" href="/forge/app/releases">Releases</a><a class="item" href="/forge/app/wiki">Wiki</a></div></div></div>\n'
            '<div class="ui container"><ul id="release-list">\n%s</ul>\n<div class="center page buttons"><div class="ui borderless pagination menu"><a class="active item">1</a><a class="item" href="/forge/app/releases?page=2">2</a></div></div></div></div></div>\n'
            '<footer class="page-footer" role="group" aria-label="Footer"><div class="left-links">Powered by Example Forge</div><div class="right-links"><a href="/assets/licenses.txt">Licenses</a> <a href="/api/swagger">API</a></div></footer>\n'
            '</body>\n</html>\n' % "".join(entries))
    page(name, base + "forge/app/releases", "utf8", html, wanted)


def procurement_table_gbk(name):
    """A GBK table of 180 announcements, each title cut short with its whole title in the link's title, and
    a side column of help links."""
    base = "http://www.example-ccgp.gov.cn/"
    rows, wanted = [], []
    day, month = 28, 5
    for k in range(180):
        doc = 8123456 - k * R.randint(3, 17)
        full = "%s%s%s项目%s公告" % (R.choice(ZH_PLACE), R.choice(["市第一人民医院", "区教育局", "市政务服务中心", "县自然资源局", "市公安局",
                                                              "区城市管理局", "市图书馆", "县人民医院", "市交通运输局"]),
                                 R.choice(["医疗设备采购", "信息化系统运维", "物业管理服务", "办公家具采购", "校园安防改造", "道路维修工程", "食堂食材配送"]),
                                 R.choice(["公开招标", "竞争性磋商", "中标", "成交结果", "更正", "废标"]))
        shown = full if len(full) <= 22 else full[:20] + "..."
        href = "/cggg/dfgg/%d%02d/t%d%02d%02d_%d.htm" % (2024, month, 2024, month, day, doc)
        rows.append('<tr class="%s"><td class="xh">%d</td><td class="tl"><a href="%s" target="_blank" title="%s">%s</a></td><td>%s</td><td>%d-%02d-%02d</td></tr>\n'
                    % ("odd" if k % 2 == 0 else "even", k + 1, href, full, shown, R.choice(["公开招标", "竞争性磋商", "询价", "单一来源"]), 2024, month, day))
        wanted.append((base + href[1:], full))
        if k % 9 == 8:
            day -= 1
            if day == 0:
                day, month = 30, month - 1
    help_links = "".join('<li><a href="/bszn/%s.htm">%s</a></li>' % (s, t) for s, t in [("gys", "供应商注册指南"), ("cgr", "采购人操作手册"), ("ca", "数字证书办理"),
                                                                                   ("faq", "常见问题解答"), ("fg", "政策法规"), ("lx", "联系我们")])
    html = ('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">\n<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gbk">\n'
            '<title>地方公告_示例政府采购网</title>\n</head>\n<body>\n'
            '<div class="head"><div class="logo"><img src="/images/logo.gif"></div><div class="menu"><ul><li><a href="/">首页</a></li><li><a href="/zcfg/">政策法规</a></li>'
            '<li><a href="/cggg/zygg/">中央公告</a></li><li><a href="/cggg/dfgg/">地方公告</a></li><li><a href="/xxgk/">信息公开</a></li></ul></div></div>\n'
            '<div class="main"><div class="left"><div class="box"><h3>办事指南</h3><ul class="help">%s</ul></div></div>\n'
            '<div class="right"><div class="position">当前位置：<a href="/">首页</a> &raquo; <a href="/cggg/">采购公告</a> &raquo; 地方公告</div>\n'
            '<table width="100%%" border="0" cellspacing="0" cellpadding="0" class="tab_list">\n<tr class="tit"><td width="50">序号</td><td>公告标题</td><td width="100">采购方式</td><td width="100">发布日期</td></tr>\n'
            '%s</table>\n<div class="pager">共 3620 条 <a href="index_1.htm">下一页</a> <a href="index_200.htm">尾页</a></div></div></div>\n'
            '<div class="foot">主办单位：示例省财政厅 &nbsp; 技术支持：示例信息中心</div>\n</body>\n</html>\n' % (help_links, "".join(rows)))
    page(name, base + "cggg/dfgg/index.htm", "gbk", html, wanted)


def local_news_utf8(name):
    """A local paper's section front: a long menu of sections with submenus, a river of 24 stories from many
    sections, a most-read column and a footer of 40 links."""
    base = "https://www.example-herald.com/"
    secs = [("news/local", "Local News"), ("news/crime-courts", "Crime & Courts"), ("news/education", "Education"),
            ("news/politics", "Politics"), ("business", "Business"), ("business/real-estate", "Real Estate"),
            ("sports", "Sports"), ("sports/high-school", "High School Sports"), ("opinion", "Opinion"),
            ("life/food-drink", "Food & Drink"), ("life/things-to-do", "Things To Do"), ("obituaries", "Obituaries")]
    menu = []
    for path, label in secs:
        subs = "".join('<li class="menu-item"><a href="/%s/%s/">%s %s</a></li>' % (path, slug(w), label, w) for w in ["Updates", "Photos", "Archive"])
        menu.append('<li class="menu-item menu-item-has-children"><a href="/%s/">%s</a><ul class="sub-menu">%s</ul></li>' % (path, label, subs))
    stories, wanted = [], []
    for k in range(24):
        path, label = R.choice(secs[:8])
        title = en_news()
        href = "/%s/2024/05/%02d/%s/" % (path, 12 - k // 8, slug(title))
        pic = '<div class="media"><a href="%s" tabindex="-1"><img src="/wp-content/uploads/2024/05/p%d.jpg" alt=""></a></div>' % (href, k) if R.random() < 0.6 else ""
        who = R.choice(["Jane Doe", "Sam Ortiz", "Priya Natarajan", "Tom Bell", "Lena Cho"])
        stories.append('<div class="story-card">%s<div class="body"><span class="kicker"><a href="/%s/">%s</a></span>'
                       '<h3 class="headline"><a href="%s">%s</a></h3><p class="summary">%s.</p>'
                       '<span class="byline">By <a href="/staff/%s/">%s</a></span> <time datetime="2024-05-%02d">May %d, 2024</time></div></div>\n'
                       % (pic, path, label, href, title, en_news(), slug(who), who, 12 - k // 8, 12 - k // 8))
        wanted.append((base + href[1:], title))
    popular = "".join('<li><a href="/news/local/2024/05/%02d/%s/">%s</a></li>' % (R.randint(1, 11), slug(t), t) for t in [en_news() for _ in range(10)])
    footer = "".join('<li><a href="/%s/">%s</a></li>' % (slug(t), t) for t in
                     ["About Us", "Contact", "Advertise", "Careers", "Newsletters", "E-Edition", "Subscribe", "Manage Subscription",
                      "Help Center", "Privacy Policy", "Terms of Use", "Cookie Policy", "Accessibility", "Corrections", "Ethics Policy",
                      "Submit a News Tip", "Letters to the Editor", "Obituary Submission", "Weddings", "Classifieds", "Jobs", "Real Estate Listings",
                      "Autos", "Public Notices", "Archives", "RSS Feeds", "Mobile Apps", "Sitemap", "Events Calendar", "Photo Reprints",
                      "Sponsored Content", "Community Guidelines", "Do Not Sell My Info", "Delivery Issues", "Vacation Hold", "Gift Subscriptions",
                      "Local Deals", "Newspaper in Education", "Our Staff", "History"])
    html = ('<!doctype html>\n<html lang="en-US">\n<head>\n<meta charset="UTF-8">\n<title>Local News | The Example Herald</title>\n</head>\n<body class="archive category">\n'
            '<header class="site-header"><div class="top-bar"><a href="/subscribe/">Subscribe</a> <a href="/login/">Log In</a></div>'
            '<a class="logo" href="/">The Example Herald</a>\n<nav class="main-nav" aria-label="Sections"><ul class="menu">%s</ul></nav></header>\n'
            '<div class="trending"><span>Trending:</span> <a href="/tag/road-work/">Road work</a> <a href="/tag/weather/">Weather</a> <a href="/tag/elections/">Elections</a></div>\n'
            '<div class="layout"><main id="main" class="main-column"><h1 class="section-title">Local News</h1>\n<div class="river">\n%s</div>\n'
            '<a class="load-more" href="/news/local/page/2/">More stories</a></main>\n'
            '<aside class="rail"><section class="most-read"><h2>Most Read</h2><ol>%s</ol></section></aside></div>\n'
            '<footer class="site-footer"><ul class="footer-links">%s</ul><p>&copy; 2024 The Example Herald</p></footer>\n</body>\n</html>\n'
            % ("".join(menu), "".join(stories), popular, footer))
    page(name, base + "news/local/", "utf8", html, wanted)


def chapters_utf8(name):
    """A novel's chapter list, oldest first under volume headings, chapter ids rising with gaps, after a box of
    the six newest chapters, newest first."""
    base = "https://www.example-book.com/"
    chapters = []
    cid = 381200
    nums = "零一二三四五六七八九"
    for n in range(1, 151):
        cid += R.randint(1, 9)
        words = R.choice(["风起", "夜雨", "故人来", "初入江湖", "山门", "试剑", "破境", "归途", "旧梦", "长街", "雪落", "对弈", "重逢", "惊变"])
        chapters.append((cid, "第%d章 %s" % (n, words + ("（上）" if R.random() < 0.1 else ""))))
    lis = []
    for i, (cid, title) in enumerate(chapters):
        if i % 50 == 0:
            lis.append('<li class="volume">第%s卷 %s</li>' % (nums[i // 50 + 1], ["少年游", "江湖远", "天下局"][i // 50]))
        lis.append('<li><a href="/read/88123/%d.html">%s</a></li>' % (cid, title))
    latest = "".join('<li><a href="/read/88123/%d.html">%s</a></li>' % c for c in reversed(chapters[-6:]))
    html = ('<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<title>山河故人最新章节_山河故人全文阅读_示例书屋</title>\n</head>\n<body>\n'
            '<div class="header"><div class="logo"><a href="/">示例书屋</a></div><div class="nav"><a href="/">首页</a><a href="/xuanhuan/">玄幻</a><a href="/wuxia/">武侠</a>'
            '<a href="/dushi/">都市</a><a href="/lishi/">历史</a><a href="/top/">排行榜</a><a href="/full/">完本</a></div></div>\n'
            '<div class="book-info"><h1>山河故人</h1><p>作者：<a href="/author/shanhe/">山河</a></p><p>最新章节：<a href="/read/88123/%d.html">%s</a></p>'
            '<div class="btns"><a href="/read/88123/%d.html" class="btn">开始阅读</a><a href="/shelf/add/88123" class="btn">加入书架</a></div></div>\n'
            '<div class="section-box"><h2 class="layout-tit">《山河故人》最新章节</h2><ul class="section-list fix">%s</ul></div>\n'
            '<div class="section-box"><h2 class="layout-tit">《山河故人》正文</h2><ul class="section-list fix">%s</ul></div>\n'
            '<div class="footer"><p>本站所有小说均由网友上传，如有侵权请联系删除。</p><p><a href="/about/">关于我们</a> | <a href="/contact/">联系方式</a></p></div>\n'
            '</body>\n</html>\n' % (chapters[-1][0], chapters[-1][1], chapters[0][0], latest, "".join(lis)))
    page(name, base + "book/88123/", "utf8", html, [(base + "read/88123/%d.html" % c, t) for c, t in chapters])


def mixed_rows_gbk(name):
    """A GBK news list whose rows differ: some with a picture beside the title, one marked 热 with a class on
    its link, and the first with a larger heading."""
    base = "http://news.example-city.com.cn/"
    rows, wanted = [], []
    for k, aid in enumerate(ids(20, 50000, 90000)):
        title = zh_news()
        href = "/html/2024/shehui_0512/%d.html" % aid
        cls = ' class="hot"' if k in (3, 11) else ""
        head = "h2" if k == 0 else "h3"
        pic = '<a href="%s" class="pic"><img src="/uploads/%d.jpg" width="120"></a>' % (href, aid) if k % 3 == 0 else ""
        rows.append('<div class="news-item">%s<div class="txt"><%s><a href="%s"%s target="_blank">%s</a></%s><p>%s……</p><span class="time">2024-05-12 %02d:%02d</span> <span class="src">来源：示例日报</span></div></div>\n'
                    % (pic, head, href, cls, title, head, zh_news(), 18 - k // 3, R.randint(0, 59)))
        wanted.append((base + href[1:], title))
    html = ('<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gbk">\n<title>社会新闻_示例城市网</title>\n</head>\n<body>\n'
            '<div id="header"><a href="/"><img src="/images/logo.png" alt="示例城市网"></a><ul id="menu"><li><a href="/">首页</a></li><li><a href="/html/shizheng/">时政</a></li>'
            '<li><a href="/html/shehui/">社会</a></li><li><a href="/html/jiaoyu/">教育</a></li><li><a href="/html/tiyu/">体育</a></li><li><a href="/html/fangchan/">房产</a></li></ul></div>\n'
            '<div id="main"><div class="list-box">\n%s</div>\n<div class="pages"><a href="/html/shehui/index_2.html">下一页</a></div></div>\n'
            '<div id="right"><h4>图片新闻</h4><ul><li><a href="/html/2024/tupian_0511/49001.html"><img src="/uploads/49001.jpg"></a></li><li><a href="/html/2024/tupian_0511/49002.html"><img src="/uploads/49002.jpg"></a></li></ul></div>\n'
            '<div id="footer">示例城市网 版权所有</div>\n</body>\n</html>\n' % "".join(rows))
    page(name, base + "html/shehui/", "gbk", html, wanted)


def heldout_shapes():
    R.seed(38)
    hot_rank_gbk("hot-rank-gbk")
    river_portal_gbk("river-portal-gbk")
    category_blocks_utf8("category-blocks-utf8")
    board_dvbbs_gbk("board-dvbbs-gbk")
    releases_gitea_utf8("releases-forge-utf8")
    procurement_table_gbk("procurement-table-gbk")
    local_news_utf8("local-news-utf8")
    chapters_utf8("chapters-utf8")
    mixed_rows_gbk("mixed-rows-gbk")


# ------------------------------------------------------------------------------------------------------------
# Held out, second part: written after the first held-out part was looked at, and not looked at until the
# proposal's last change.

def dev_aggregator_utf8(name):
    """A developers' link aggregator in divs: stories linking out whole, self posts linking to the site's own
    discussion page relatively, each with its domain, poster, comments and age."""
    base = "https://news.example-dev.cn/"
    items, wanted, used = [], [], set()
    hosts = ["example-blog.io", "github.example.com", "www.example-infoq.cn", "example-medium.com", "dev.example.to",
             "www.example-36kr.com", "example.substack.com", "engineering.example-corp.com"]
    for k, sid in enumerate(ids(30, 5000, 9000)):
        own = R.random() < 0.2
        title = fresh(lambda: ("问一下：" + R.choice(ZH_BBS)) if own else (en_tech() if R.random() < 0.5 else zh_news()), used)
        if own:
            href = "/i/%d" % sid
            domain = ""
            wanted.append((base + "i/%d" % sid, title))
        else:
            host = R.choice(hosts)
            href = "https://%s/%s" % (host, slug(title) or "p%d" % sid)
            domain = '<span class="domain">(<a href="/d/%s">%s</a>)</span>' % (host, host)
            wanted.append((href, title))
        who = R.choice(NAMES)
        items.append('<div class="item" data-id="%d"><div class="item-title"><a class="title" href="%s" target="_blank">%s</a> %s</div>'
                     '<div class="item-meta"><span class="points">%d 分</span> · <a class="user" href="/u/%s">%s</a> · <a class="comments" href="/i/%d">%d 评论</a> · <span class="age">%d小时前</span></div></div>\n'
                     % (sid, href, title, domain, R.randint(1, 300), who, who, sid, R.randint(0, 90), k // 3 + 1))
    html = ('<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="utf-8">\n<title>开发者头条 - 示例</title>\n</head>\n<body>\n'
            '<div class="topbar"><a class="brand" href="/">开发者头条</a><a href="/new">最新</a><a href="/best">精选</a><a href="/ask">问答</a><a href="/submit">分享链接</a><a class="login" href="/login">登录</a></div>\n'
            '<div class="container"><div class="items">\n%s</div>\n<div class="more"><a href="/?p=2">下一页 &rsaquo;</a></div></div>\n'
            '<div class="footer"><a href="/about">关于</a> · <a href="/guide">社区准则</a> · <a href="/rss">RSS</a></div>\n</body>\n</html>\n' % "".join(items))
    page(name, base, "utf8", html, wanted,
         known="the self posts link relatively, the stories whole: one template writes one form of address, so the stories alone are offered")


def news_cards_depths_utf8(name):
    """A news front's list of cards, each card one link around its headline and dek, the cards from sections
    whose addresses run to different depths."""
    base = "https://www.example-globe.com/"
    sections = ["world/europe", "world/asia", "technology", "business/markets", "opinion/columns/ana-ruiz", "science"]
    lis, wanted, used = [], [], set()
    for k in range(26):
        sec = R.choice(sections)
        title = fresh(lambda: en_news() if R.random() < 0.7 else en_tech(), used)
        href = "/%s/2024/05/%02d/%s/" % (sec, 12 - k // 9, slug(title))
        lis.append('<li class="story"><a class="story-link" href="%s"><h3 class="story-headline">%s</h3><p class="story-dek">%s.</p></a>'
                   '<div class="story-meta"><a class="section" href="/%s/">%s</a><span class="byline">By %s</span><time datetime="2024-05-%02dT%02d:00:00Z">%d hours ago</time></div></li>\n'
                   % (href, title, en_news(), sec, sec.split("/")[0].title(), R.choice(["Ana Ruiz", "Ken Ito", "Maya Patel", "Ole Berg"]), 12 - k // 9, 23 - k % 9, k // 2 + 1))
        wanted.append((base + href[1:], title))
    html = ('<!DOCTYPE html>\n<html lang="en">\n<head><meta charset="utf-8"><title>The Example Globe</title></head>\n<body>\n'
            '<header class="masthead"><a href="/" class="logo">The Example Globe</a><nav class="sections"><a href="/world/">World</a><a href="/technology/">Technology</a>'
            '<a href="/business/">Business</a><a href="/opinion/">Opinion</a><a href="/science/">Science</a><a href="/newsletters/">Newsletters</a></nav></header>\n'
            '<main><section class="latest"><h2>Latest</h2><ol class="stories">\n%s</ol></section></main>\n'
            '<footer class="footer"><a href="/about/">About</a><a href="/privacy/">Privacy</a><a href="/terms/">Terms</a><a href="/contact/">Contact</a></footer>\n</body>\n</html>\n'
            % "".join(lis))
    page(name, base, "utf8", html, wanted)


def xiuno_board_utf8(name):
    """A light board whose rows hold the author's avatar and name, the title, the time, the last replier and
    the views; two threads pinned with a badge."""
    base = "https://bbs.example-xn.cn/"
    rows, wanted = [], []
    for tid in ids(2, 10, 99):
        rows.append('<li class="media thread tap top" data-href="thread-%d.htm"><a href="user-1.htm" tabindex="-1"><img class="avatar-3 mr-3" src="view/img/avatar.png"></a>'
                    '<div class="media-body"><div class="subject break-all"><i class="icon-top-3" title="置顶"></i> <a href="thread-%d.htm">%s</a></div>'
                    '<div class="d-flex justify-content-between small mt-1"><div><span class="username text-grey mr-1"><a href="user-1.htm">admin</a></span><span class="date text-grey">2023-01-01</span></div>'
                    '<div class="text-muted small"><span class="ml-2"><i class="icon-eye"></i> %d</span></div></div></div></li>\n' % (tid, tid, "【站务】" + zh_news(), R.randint(1000, 9999)))
    for tid in ids(24, 3000, 9000):
        title = zh_post()
        author, last = R.choice(ZH_NAMES), R.choice(ZH_NAMES)
        rows.append('<li class="media thread tap" data-href="thread-%d.htm"><a href="user-%d.htm" tabindex="-1"><img class="avatar-3 mr-3" src="upload/avatar/%d.png"></a>'
                    '<div class="media-body"><div class="subject break-all"><a href="thread-%d.htm">%s</a>%s</div>'
                    '<div class="d-flex justify-content-between small mt-1"><div><span class="username text-grey mr-1"><a href="user-%d.htm">%s</a></span><span class="date text-grey">%d分钟前</span>'
                    '<span class="text-grey mx-2">←</span><span class="username text-grey mr-1"><a href="user-%d.htm">%s</a></span><span class="text-grey">%d分钟前</span></div>'
                    '<div class="text-muted small"><span class="ml-2"><i class="icon-eye"></i> %d</span><span class="ml-2"><i class="icon-comment-o"></i> %d</span></div></div></div></li>\n'
                    % (tid, tid % 500, tid % 500, tid, title, ' <i class="icon-image" title="有图"></i>' if R.random() < 0.2 else "",
                       tid % 500, author, R.randint(1, 59), tid % 300, last, R.randint(1, 59), R.randint(10, 9999), R.randint(0, 99)))
        wanted.append((base + "thread-%d.htm" % tid, title))
    html = ('<!DOCTYPE html>\n<html lang="zh-cn">\n<head>\n<meta charset="utf-8">\n<title>闲聊灌水 - 示例社区</title>\n</head>\n<body>\n'
            '<header class="navbar navbar-expand-lg navbar-dark bg-dark" id="header"><div class="container"><a class="navbar-brand" href="./">示例社区</a>'
            '<ul class="navbar-nav"><li class="nav-item"><a class="nav-link" href="./">首页</a></li><li class="nav-item"><a class="nav-link" href="forum-1.htm">闲聊灌水</a></li>'
            '<li class="nav-item"><a class="nav-link" href="forum-2.htm">技术交流</a></li><li class="nav-item"><a class="nav-link" href="user-login.htm">登录</a></li></ul></div></header>\n'
            '<main id="body"><div class="container"><div class="row"><div class="col-lg-9 main"><div class="card card-threadlist"><div class="card-body">\n'
            '<ul class="list-unstyled threadlist mb-0">\n%s</ul>\n</div></div>\n'
            '<nav class="my-3"><ul class="pagination justify-content-center"><li class="page-item active"><a href="forum-1-1.htm" class="page-link">1</a></li><li class="page-item"><a href="forum-1-2.htm" class="page-link">2</a></li></ul></nav></div>\n'
            '<div class="col-lg-3 d-none d-lg-block aside"><div class="card"><div class="card-header">版块信息</div><div class="card-body">今日：<b>123</b></div></div></div></div></div></main>\n'
            '<footer class="text-muted small bg-dark py-4 mt-3" id="footer"><div class="container">Powered by 示例</div></footer>\n</body>\n</html>\n' % "".join(rows))
    page(name, base + "forum-1.htm", "utf8", html, wanted)


def app_changelog_gbk(name):
    """A GBK app's update log: each version under its heading linking to the version's page, its date, and
    notes that link to help pages and to the people who reported the bugs."""
    base = "http://www.example-soft.cn/"
    blocks, wanted = [], []
    major, minor, patch = 5, 2, 4
    for k in range(11):
        v = "%d.%d.%d" % (major, minor, patch)
        href = "/changelog/v%s.html" % v
        title = "V%s 版本更新" % v
        notes = []
        for _ in range(R.randint(3, 6)):
            notes.append('<li>%s，详见<a href="/help/%d.html">帮助文档</a>（感谢 <a href="/member/%d.html">%s</a> 反馈）</li>'
                         % (R.choice(["修复了" + R.choice(ZH_TOPIC) + "页面偶尔白屏的问题", "新增" + R.choice(ZH_TOPIC) + "导出功能", "优化启动速度", "调整" + R.choice(ZH_TOPIC) + "设置项的位置"]),
                            R.randint(100, 999), R.randint(1000, 9999), R.choice(ZH_NAMES)))
        blocks.append('<div class="version"><h3><a href="%s">%s</a></h3><span class="date">发布日期：2024-%02d-%02d</span><ul class="notes">%s</ul>'
                      '<p class="dl"><a href="/download/v%s.exe">下载此版本</a></p></div>\n' % (href, title, 5 - k // 4, 28 - 2 * k, "".join(notes), v))
        wanted.append((base + href[1:], title))
        patch -= 1
        if patch < 0:
            minor -= 1
            patch = 5
    html = ('<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gbk">\n<title>更新日志 - 示例软件</title>\n</head>\n<body>\n'
            '<div class="header"><a href="/"><img src="/img/logo.png"></a><ul class="nav"><li><a href="/">首页</a></li><li><a href="/download/">下载</a></li><li><a href="/changelog/">更新日志</a></li>'
            '<li><a href="/help/">帮助中心</a></li><li><a href="/bbs/">交流论坛</a></li></ul></div>\n'
            '<div class="main"><h1>更新日志</h1>\n%s</div>\n<div class="footer">&copy; 2024 示例软件 <a href="/about.html">关于我们</a></div>\n</body>\n</html>\n' % "".join(blocks))
    page(name, base + "changelog/", "gbk", html, wanted)


def stock_notices_utf8(name):
    """A long table of company announcements: each row links to the company twice (its code and its name),
    then to the announcement, with the date."""
    base = "https://data.example-cninfo.com/"
    rows, wanted = [], []
    companies = [(600000 + R.randint(1, 999), R.choice(["华", "中", "东", "金", "新"]) + R.choice(["科", "信", "能", "达", "泰"]) + R.choice(["股份", "集团", "科技", "电子"])) for _ in range(40)]
    nid = 1220500000
    day = 12
    for k in range(150):
        code, cname = R.choice(companies)
        nid -= R.randint(5, 400)
        title = "%s：关于%s的公告" % (cname, R.choice(["召开2023年年度股东大会", "回购公司股份进展", "董事会决议", "获得政府补助", "股票交易异常波动", "签订重大合同", "部分限售股解禁上市流通", "变更会计师事务所"]))
        href = "/notice/%d/2024-05-%02d/%d.html" % (code, day, nid)
        rows.append('<tr><td class="code"><a href="/stock/%d">%d</a></td><td class="name"><a href="/stock/%d">%s</a></td><td class="title"><a href="%s" target="_blank">%s</a></td><td class="date">2024-05-%02d</td></tr>\n'
                    % (code, code, code, cname, href, title, day))
        wanted.append((base + href[1:], title))
        if k % 20 == 19:
            day -= 1
    html = ('<!DOCTYPE html>\n<html>\n<head><meta charset="utf-8"><title>最新公告 - 示例资讯</title></head>\n<body>\n'
            '<div class="top"><a href="/">示例资讯</a> <a href="/notice/">公告</a> <a href="/report/">研报</a> <a href="/data/">数据</a></div>\n'
            '<div class="wrap"><div class="filter"><a href="/notice/?type=all" class="on">全部</a><a href="/notice/?type=annual">年报</a><a href="/notice/?type=meeting">股东大会</a></div>\n'
            '<table class="notice-table"><thead><tr><th>代码</th><th>简称</th><th>公告标题</th><th>日期</th></tr></thead><tbody>\n%s</tbody></table>\n'
            '<div class="pager"><a href="/notice/?page=2">下一页</a></div></div>\n</body>\n</html>\n' % "".join(rows))
    page(name, base + "notice/", "utf8", html, wanted)


def gov_department_gbk(name):
    """A GBK government department's notices: a left menu of thirty items, a top menu, a footer of twenty
    links, and the notices between them."""
    base = "http://www.example-jyj.gov.cn/"
    left = "".join('<li><a href="/col/col%d/index.html">%s</a></li>' % (1000 + i, w) for i, w in enumerate(
        ["机构概况", "领导信息", "内设机构", "直属单位", "政策文件", "规范性文件", "政策解读", "规划计划", "财政信息", "人事信息", "统计信息", "建议提案",
         "行政许可", "行政处罚", "权责清单", "通知公告", "工作动态", "基层动态", "媒体关注", "图片新闻", "视频新闻", "专题专栏", "在线访谈", "征集调查",
         "依申请公开", "政府信息公开年报", "信息公开指南", "信息公开制度", "办事指南", "常见问题"]))
    lis, wanted, used = [], [], set()
    aid = 8012345
    for k in range(18):
        aid -= R.randint(30, 90)
        title = fresh(lambda: "关于%s%s的通知" % (R.choice(["做好2024年", "开展", "印发", "组织", "进一步加强", "公布"]), R.choice(["中小学招生入学工作", "教师资格认定工作", "校园安全专项检查", "暑期防溺水教育", "义务教育阶段学籍管理", "普通高中学业水平考试", "学前教育资助工作", "教育督导评估"])), used)
        href = "/art/2024/5/%d/art_1015_%d.html" % (28 - k, aid)
        lis.append('<li><a href="%s" title="%s" target="_blank">%s</a><span class="bt-data-time">2024-05-%02d</span></li>' % (href, title, title, 28 - k))
        wanted.append((base + href[1:], title))
    foot = " | ".join('<a href="/col/col%d/index.html">%s</a>' % (2000 + i, w) for i, w in enumerate(
        ["网站地图", "联系我们", "使用帮助", "隐私声明", "网站声明", "无障碍浏览", "长者模式", "政务服务网", "市政府门户", "省教育厅", "教育部", "国务院",
         "12345热线", "信访投诉", "局长信箱", "意见征集", "网上调查", "在线咨询", "数据开放", "RSS订阅"]))
    html = ('<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gbk">\n<title>通知公告_示例市教育局</title>\n</head>\n<body>\n'
            '<div class="top"><div class="w1200"><a href="/">示例市教育局</a><ul class="topnav"><li><a href="/">首页</a></li><li><a href="/col/col1/index.html">信息公开</a></li>'
            '<li><a href="/col/col2/index.html">政务服务</a></li><li><a href="/col/col3/index.html">互动交流</a></li><li><a href="/col/col4/index.html">教育资源</a></li></ul></div></div>\n'
            '<div class="w1200 body"><div class="left-menu"><h3>信息公开</h3><ul>%s</ul></div>\n'
            '<div class="right-box"><div class="position">您的位置：<a href="/">首页</a> &gt; <a href="/col/col1/index.html">信息公开</a> &gt; 通知公告</div>\n'
            '<div id="1015"><ul class="bt-list">%s</ul></div>\n<div class="page">共18条 1/1页</div></div></div>\n'
            '<div class="footer"><p>%s</p><p>主办：示例市教育局</p></div>\n</body>\n</html>\n' % (left, "".join(lis), foot))
    page(name, base + "col/col1015/index.html", "gbk", html, wanted)


def web_novel_toc_utf8(name):
    """An English web novel's table of contents: chapters oldest first, each address naming the chapter's
    number, a link to the latest chapter above them."""
    base = "https://www.example-novels.com/"
    chapters = []
    for n in range(1, 121):
        words = R.choice(["The Gate", "A Cold Wind", "Old Debts", "Into the Woods", "The Long Road", "Ashes", "Firelight", "The Bargain", "Homecoming"])
        chapters.append((n, "Chapter %d: %s" % (n, words)))
    lis = "".join('<li class="chapter-item"><a href="/novel/the-long-road/chapter-%d">%s</a><span class="chapter-date">%s</span></li>\n'
                  % (n, t, "2024-%02d-%02d" % (1 + (n - 1) // 30, 1 + (n - 1) % 28)) for n, t in chapters)
    html = ('<!DOCTYPE html>\n<html lang="en">\n<head><meta charset="utf-8"><title>The Long Road - Example Novels</title></head>\n<body>\n'
            '<nav class="navbar"><a href="/">Example Novels</a><a href="/browse">Browse</a><a href="/rankings">Rankings</a><a href="/login">Login</a></nav>\n'
            '<div class="novel-info"><h1>The Long Road</h1><p>Author: <a href="/author/m-stone">M. Stone</a></p>'
            '<p class="latest">Latest release: <a href="/novel/the-long-road/chapter-%d">%s</a></p></div>\n'
            '<section id="toc"><h2>Table of Contents</h2><ul class="chapter-list">\n%s</ul></section>\n'
            '<footer><a href="/terms">Terms</a> <a href="/privacy">Privacy</a></footer>\n</body>\n</html>\n' % (chapters[-1][0], chapters[-1][1], lis))
    page(name, base + "novel/the-long-road", "utf8", html, [(base + "novel/the-long-road/chapter-%d" % n, t) for n, t in chapters])


def school_columns_gbk(name):
    """A GBK school's notices page: three columns of notices, each under its heading with a "more" link."""
    base = "http://www.example-school.edu.cn/"
    cols, wanted, used = [], [], set()
    for c, (cid, label) in enumerate([(1021, "教务通知"), (1022, "学工通知"), (1023, "后勤通知")]):
        lis = []
        for aid in ids(7, 4000 + c * 2000, 5500 + c * 2000):
            title = fresh(lambda: "关于%s%s的通知" % (R.choice(["2024年春季学期", "五一假期", "期末考试", "暑期社会实践", "宿舍调整", "图书馆开放时间", "新生入学", "毕业论文"]), R.choice(["安排", "有关事项", "报名工作", "调整", "工作部署"])), used)
            href = "info/%d/%d.htm" % (cid, aid)
            lis.append('<li><span class="time">05-%02d</span><a href="%s" target="_blank" title="%s">%s</a></li>' % (R.randint(1, 28), href, title, title))
            wanted.append((base + href, title))
        cols.append('<div class="col-box"><div class="tit"><h3>%s</h3><a class="more" href="%s.htm">更多&gt;&gt;</a></div><ul class="news-list">%s</ul></div>\n' % (label, ["jwtz", "xgtz", "hqtz"][c], "".join(lis)))
    html = ('<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gb2312">\n<title>通知公告-示例大学</title>\n</head>\n<body>\n'
            '<div class="head"><img src="images/logo.png"><ul class="menu"><li><a href="index.htm">首页</a></li><li><a href="xxgk.htm">学校概况</a></li><li><a href="tzgg.htm">通知公告</a></li>'
            '<li><a href="jyjx.htm">教育教学</a></li><li><a href="kxyj.htm">科学研究</a></li></ul></div>\n'
            '<div class="main">\n%s</div>\n<div class="foot">版权所有 示例大学</div>\n</body>\n</html>\n' % "".join(cols))
    page(name, base + "tzgg.htm", "gbk", html, wanted)


def channels_roll_gbk(name):
    """A GBK portal's rolling list: each row names its channel with a link and then the article, the articles
    on three channels' hosts."""
    base = "http://roll.example-sina.com.cn/"
    channels = [("news", "新闻"), ("finance", "财经"), ("sports", "体育"), ("ent", "娱乐")]
    lis, wanted = [], []
    minute = 0
    for k, aid in enumerate(ids(40, 100000, 999999)):
        ch, label = R.choice(channels)
        title = zh_news()
        href = "http://%s.example-sina.com.cn/c/2024-05-12/doc-i%d.shtml" % (ch, aid)
        lis.append('<li><span class="c_chl">[<a href="http://%s.example-sina.com.cn/" target="_blank">%s</a>]</span><span class="c_tit"><a href="%s" target="_blank">%s</a></span><span class="c_time">05-12 %02d:%02d</span></li>\n'
                   % (ch, label, href, title, 23 - k // 4, 59 - (k % 4) * 12))
        wanted.append((href, title))
    html = ('<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gb2312" />\n<title>滚动新闻_示例网</title>\n</head>\n<body>\n'
            '<div class="top-nav">' + "".join('<a href="http://%s.example-sina.com.cn/">%s</a>' % c for c in channels) + '</div>\n'
            '<div class="d_list_txt" id="d_list"><ul>\n%s</ul></div>\n<div class="pagebox"><a href="javascript:void(0)" onclick="go(2)">下一页</a></div>\n'
            '<div class="footer">示例网版权所有</div>\n</body>\n</html>\n' % "".join(lis))
    page(name, base + "s/channel.php", "gbk", html, wanted)


def unseen_shapes():
    R.seed(3838)
    dev_aggregator_utf8("dev-aggregator-utf8")
    news_cards_depths_utf8("news-cards-depths-utf8")
    xiuno_board_utf8("xiuno-board-utf8")
    app_changelog_gbk("app-changelog-gbk")
    stock_notices_utf8("stock-notices-utf8")
    gov_department_gbk("gov-department-gbk")
    web_novel_toc_utf8("web-novel-toc-utf8")
    school_columns_gbk("school-columns-gbk")
    channels_roll_gbk("channels-roll-gbk")


def write(folder):
    os.makedirs(folder, exist_ok=True)
    for name, (address, encoding, html, wanted) in PAGES.items():
        with open(os.path.join(folder, name + ".html"), "wb") as f:
            f.write(html.encode("gbk" if encoding == "gbk" else "utf-8"))
        with open(os.path.join(folder, name + ".expect"), "w", encoding="utf-8") as f:
            f.write("address %s\nencoding %s\n" % (address, encoding))
            if name in KNOWN:
                f.write("known %s\n" % KNOWN[name])
            for url, title in wanted:
                f.write("%s\t%s\n" % (url, title))


if __name__ == "__main__":
    which = sys.argv[1] if len(sys.argv) > 1 else "shapes"
    if which == "shapes":
        tuning_shapes()
    elif which == "shapes-heldout":
        heldout_shapes()
    elif which == "shapes-unseen":
        unseen_shapes()
    else:
        sys.exit("usage: make_shapes.py shapes|shapes-heldout|shapes-unseen")
    write(which)
