#!/usr/bin/env python3
"""Writes the proposal corpus: list pages written after the markup of the engines people watch, each with the
articles a reader of the page wants (NAME.html and NAME.expect: the page's address, its encoding, then one
article a line, in page order: its address, a tab, its title). Run from this folder; the pages are committed,
so this only matters when a page is added or changed. Every page is made up here: titles, names and numbers come from the pools below."""

import random
import sys

R = random.Random(17)

ZH = ["关于", "本版", "新规", "公告", "求助", "分享", "一个", "问题", "如何", "解决", "最新", "消息", "今天", "发布",
      "讨论", "经验", "教程", "图片", "视频", "下载", "推荐", "活动", "报名", "开始", "结束", "通知", "更新", "版本",
      "手机", "电脑", "系统", "软件", "游戏", "旅游", "美食", "健康", "学习", "工作", "生活", "记录", "心得", "评测",
      "城市", "交通", "天气", "市场", "价格", "房子", "出租", "二手", "转让", "招聘", "兼职", "论文", "研究", "方法"]
EN = ["notes", "on", "building", "a", "small", "parser", "release", "weekly", "update", "why", "we", "moved",
      "from", "the", "old", "server", "lessons", "learned", "testing", "tips", "for", "new", "users", "deep", "dive",
      "into", "memory", "layout", "simple", "guide", "to", "faster", "builds", "review", "of", "tools"]


def zh_title(lo=4, hi=9):
    return "".join(R.choice(ZH) for _ in range(R.randint(lo, hi)))


def en_title(lo=4, hi=9):
    words = [R.choice(EN) for _ in range(R.randint(lo, hi))]
    return " ".join(words).capitalize()


def slug(title):
    return "-".join(title.lower().split())[:40].strip("-") or "post"


def ids(n, lo, hi, descending=True):
    values = R.sample(range(lo, hi), n)
    return sorted(values, reverse=descending)


PAGES = {}


def page(name, address, encoding, html, wanted):
    PAGES[name] = (address, encoding, html, wanted)


# ------------------------------------------------------------------------------------------------------------
# Forum engines

def discuz_x(name, host, pinned=3, normal=30, fid=2):
    base = "http://%s/" % host
    rows, wanted = [], []
    for tid in ids(pinned, 1000, 5000):
        rows.append('<tbody id="stickthread_%d"><tr><td class="icn"><a href="thread-%d-1-1.html" title="全局置顶主题 - 新窗口打开" target="_blank">'
                    '<img src="static/image/common/pin_3.gif" alt="全局置顶" /></a></td><th class="common">'
                    '<a href="thread-%d-1-1.html" onclick="atarget(this)" class="s xst">%s</a></th><td class="by"><cite>'
                    '<a href="home.php?mod=space&amp;uid=1" c="1">管理员</a></cite><em><span>2023-1-5</span></em></td>'
                    '<td class="num"><a href="thread-%d-1-1.html" class="xi2">%d</a><em>%d</em></td></tr></tbody>\n'
                    % (tid, tid, tid, "[公告]" + zh_title(), tid, R.randint(0, 99), R.randint(100, 9999)))
    rows.append('<tbody id="separatorline"><tr class="ts"><td>&nbsp;</td><th><a href="javascript:;" onclick="hideStickThread()">隐藏置顶帖</a></th><td>&nbsp;</td></tr></tbody>\n')
    for tid in ids(normal, 200000, 400000):
        uid = R.randint(10, 9999)
        pages = ""
        if R.random() < 0.3:
            pages = '<span class="tps">&nbsp;...<a href="thread-%d-2-1.html">2</a><a href="thread-%d-3-1.html">3</a></span>' % (tid, tid)
        rows.append('<tbody id="normalthread_%d"><tr><td class="icn"><a href="thread-%d-1-1.html" title="有新回复 - 新窗口打开" target="_blank">'
                    '<img src="static/image/common/folder_new.gif" /></a></td><th class="%s"><a href="javascript:;" id="content_%d" class="showcontent y" title="更多操作"></a>'
                    '<a href="thread-%d-1-1.html" onclick="atarget(this)" class="s xst">%s</a>%s</th>'
                    '<td class="by"><cite><a href="home.php?mod=space&amp;uid=%d" c="1">用户%d</a></cite><em><span>2024-5-%d</span></em></td>'
                    '<td class="num"><a href="thread-%d-1-1.html" class="xi2">%d</a><em>%d</em></td></tr></tbody>\n'
                    % (tid, tid, R.choice(["new", "common"]), tid, tid, zh_title(), pages, uid, uid, R.randint(1, 28), tid,
                       R.randint(0, 99), R.randint(100, 9999)))
        wanted.append(base + "thread-%d-1-1.html" % tid)
    hot = "".join('<li><a href="thread-%d-1-1.html" title="%s">%s</a></li>' % (t, zh_title(), zh_title(3, 4)) for t in ids(8, 100000, 400000))
    html = ('<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN">\n<html xmlns="http://www.w3.org/1999/xhtml">\n<head>\n'
            '<meta http-equiv="Content-Type" content="text/html; charset=gbk" />\n<title>灌水区 - 示例论坛</title>\n'
            '<script type="text/javascript">var STYLEID = \'1\', STATICURL = \'static/\'; var tpl = \'<a href="thread-1-1-1.html">x</a>\';</script>\n'
            '</head>\n<body id="nv_forum" class="pg_forumdisplay">\n<div id="hd"><div class="wp"><div id="nv"><ul>'
            '<li><a href="forum.php" hidefocus="true">论坛</a></li><li><a href="group.php">群组</a></li><li><a href="home.php">家园</a></li>'
            '<li><a href="misc.php?mod=ranklist">排行榜</a></li></ul></div></div></div>\n'
            '<div id="wp" class="wp"><div id="pt" class="bm cl"><div class="z"><a href="./" class="nvhm">示例论坛</a> <em>&raquo;</em>'
            '<a href="forum.php">论坛</a> <em>&rsaquo;</em> <a href="forum-%d-1.html">灌水区</a></div></div>\n'
            '<div class="boardnav"><div id="ct" class="wp cl"><div class="mn"><div class="bm bml pbn"><div class="bm_h cl"><h1 class="xs2">'
            '<a href="forum-%d-1.html">灌水区</a></h1></div></div>\n<div id="pgt" class="bm bw0 pgs cl"><div class="pg"><strong>1</strong>'
            '<a href="forum-%d-2.html">2</a><a href="forum-%d-3.html">3</a><a href="forum-%d-2.html" class="nxt">下一页</a></div></div>\n'
            '<div id="threadlist" class="tl bm bmw"><div class="bm_c"><form method="post" autocomplete="off" name="moderate" id="moderate" action="forum.php?mod=topicadmin">\n'
            '<table summary="forum_%d" cellspacing="0" cellpadding="0" id="threadlisttableid">\n%s</table></form></div></div>\n'
            '<div class="bm bw0 pgs cl"><span id="fd_page_bottom"><div class="pg"><strong>1</strong><a href="forum-%d-2.html">2</a></div></span></div>\n'
            '</div><div class="sd"><div class="bm"><div class="bm_h"><h2>热门主题</h2></div><div class="bm_c"><ul class="xl xl1">%s</ul></div></div></div>'
            '</div></div></div>\n<div id="ft" class="wp cl"><a href="archiver/">Archiver</a> | <a href="forum.php?mobile=yes">手机版</a></div>\n'
            '<!-- <a href="thread-999-1-1.html">注释里的帖子</a> -->\n</body>\n</html>\n'
            % (fid, fid, fid, fid, fid, fid, "".join(rows), fid, hot))
    page(name, base + "forum-%d-1.html" % fid, "gbk", html, wanted)


def discuz_old(name, host):
    base = "http://%s/bbs/" % host
    rows, wanted = [], []
    for tid in ids(2, 100, 900):
        rows.append('<tbody id="stickthread_%d"><tr><td class="folder"><a href="viewthread.php?tid=%d&amp;extra=page%%3D1" title="新窗口打开" target="_blank"><img src="images/default/folder_common.gif" /></a></td>'
                    '<td class="icon">&nbsp;</td><th class="subject common"><label><img src="images/default/pin_1.gif" alt="本版置顶" />&nbsp;</label>'
                    '<span id="thread_%d"><a href="viewthread.php?tid=%d&amp;extra=page%%3D1">%s</a></span></th>'
                    '<td class="author"><cite><a href="space.php?uid=1">版主</a></cite><em>2022-3-1</em></td><td class="nums"><strong>3</strong>/<em>500</em></td></tr></tbody>\n'
                    % (tid, tid, tid, tid, zh_title()))
    rows.append('<tbody><tr><td class="folder"></td><td>&nbsp;</td><th class="subject">版块主题</th><td class="author">&nbsp;</td><td class="nums">&nbsp;</td></tr></tbody>\n'.replace("<tbody>", '<tbody id="separatorline">', 1) if False else
                '<tbody class="separation"><tr><td>&nbsp;</td><td>&nbsp;</td><th class="subject">版块主题</th><td>&nbsp;</td><td>&nbsp;</td></tr></tbody>\n')
    for tid in ids(25, 10000, 90000):
        title = zh_title()
        if R.random() < 0.2:
            title = '<font color="#FF0000">%s</font>' % title
        rows.append('<tbody id="normalthread_%d"><tr><td class="folder"><a href="viewthread.php?tid=%d&amp;extra=page%%3D1" title="新窗口打开" target="_blank"><img src="images/default/folder_new.gif" /></a></td>'
                    '<td class="icon">&nbsp;</td><th class="subject new"><label>&nbsp;</label><span id="thread_%d"><a href="viewthread.php?tid=%d&amp;extra=page%%3D1">%s</a></span></th>'
                    '<td class="author"><cite><a href="space.php?uid=%d">网友%d</a></cite><em>2024-5-%d</em></td><td class="nums"><strong>%d</strong>/<em>%d</em></td>'
                    '<td class="lastpost"><em><a href="redirect.php?tid=%d&amp;goto=lastpost#lastpost">2024-5-12 10:%02d</a></em><cite>by <a href="space.php?username=x">x</a></cite></td></tr></tbody>\n'
                    % (tid, tid, tid, tid, title, tid % 977, tid % 977, R.randint(1, 28), R.randint(0, 50), R.randint(50, 900), tid, R.randint(0, 59)))
        wanted.append(base + "viewthread.php?tid=%d&extra=page%%3D1" % tid)
    html = ('<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gb2312" />\n<title>电脑技术 - 老论坛 - Powered by Discuz!</title>\n'
            '<link rel="stylesheet" type="text/css" href="forumdata/cache/style_1.css" />\n</head>\n<body onkeydown="if(event.keyCode==27) return false;">\n'
            '<div id="header"><h2><a href="index.php" title="老论坛"><img src="images/default/logo.gif" alt="老论坛" border="0" /></a></h2>'
            '<div id="menu"><ul><li><a href="search.php">搜索</a></li><li><a href="faq.php">帮助</a></li><li><a href="misc.php?action=nav">导航</a></li></ul></div></div>\n'
            '<div id="nav"><a href="index.php">老论坛</a> &raquo; 电脑技术</div>\n'
            '<div class="pages_btns"><div class="pages"><em>&nbsp;2000&nbsp;</em><strong>1</strong><a href="forumdisplay.php?fid=5&amp;page=2">2</a><a href="forumdisplay.php?fid=5&amp;page=2" class="next">&rsaquo;&rsaquo;</a></div></div>\n'
            '<div class="mainbox threadlist"><h1><a href="forumdisplay.php?fid=5" class="bold">电脑技术</a></h1>\n'
            '<form method="post" name="moderate" action="topicadmin.php?action=moderate&amp;fid=5">\n<table summary="forum_5" id="forum_5" cellspacing="0" cellpadding="0">\n'
            '<thead class="category"><tr><td class="folder">&nbsp;</td><td class="icon">&nbsp;</td><th>标题</th><td class="author">作者</td><td class="nums">回复/查看</td><td class="lastpost">最后发表</td></tr></thead>\n'
            '%s</table></form></div>\n<div id="footer"><div class="wrap"><p id="copyright">Powered by <strong><a href="http://www.discuz.net" target="_blank">Discuz!</a></strong></p></div></div>\n</body>\n</html>\n'
            % "".join(rows))
    page(name, base + "forumdisplay.php?fid=5", "gbk", html, wanted)


def phpbb(name, host):
    base = "https://%s/" % host
    wanted = []
    ann = "".join('<li class="row bg%d global-announce"><dl class="row-item global_read"><dt title="No unread posts"><div class="list-inner">'
                  '<a href="./viewtopic.php?t=%d" class="topictitle">%s</a><br /><div class="topic-poster responsive-hide left-box">by '
                  '<a href="./memberlist.php?mode=viewprofile&amp;u=2" class="username-coloured">admin</a> &raquo; 2021-01-01</div></div></dt>'
                  '<dd class="posts">0</dd><dd class="views">999</dd></dl></li>\n' % (i % 2 + 1, t, en_title()) for i, t in enumerate(ids(2, 10, 99)))
    rows = []
    for i, t in enumerate(ids(25, 1000, 30000)):
        rows.append('<li class="row bg%d"><dl class="row-item topic_read"><dt title="No unread posts"><div class="list-inner">'
                    '<a href="./viewtopic.php?f=12&amp;t=%d&amp;sid=0f3c9a" class="topictitle">%s</a><br />'
                    '<div class="topic-poster responsive-hide left-box">by <a href="./memberlist.php?mode=viewprofile&amp;u=%d&amp;sid=0f3c9a" class="username">user%d</a> &raquo; '
                    '<time datetime="2024-05-%02dT10:00:00+00:00">Sun May %d, 2024</time></div></div></dt><dd class="posts">%d <dfn>Replies</dfn></dd>'
                    '<dd class="lastpost"><span><dfn>Last post </dfn>by <a href="./memberlist.php?mode=viewprofile&amp;u=9&amp;sid=0f3c9a" class="username">zed</a>'
                    '<a href="./viewtopic.php?p=%d&amp;sid=0f3c9a#p%d" title="Go to last post"><i class="icon fa-external-link-square"></i></a></span></dd></dl></li>\n'
                    % (i % 2 + 1, t, en_title(), t % 300, t % 300, R.randint(1, 28), R.randint(1, 28), R.randint(0, 60), t * 3, t * 3))
        wanted.append(base + "viewtopic.php?f=12&t=%d&sid=0f3c9a" % t)
    html = ('<!DOCTYPE html>\n<html dir="ltr" lang="en-gb">\n<head>\n<meta charset="utf-8" />\n<title>General Discussion - Example Boards</title>\n</head>\n<body id="phpbb" class="nojs notouch section-viewforum ltr">\n'
            '<div id="wrap" class="wrap"><div id="page-header"><div class="navbar" role="navigation"><ul id="nav-main" class="nav-main linklist" role="menubar">'
            '<li><a href="/app.php/help/faq" rel="help" title="Frequently Asked Questions">FAQ</a></li><li><a href="./ucp.php?mode=login" title="Login">Login</a></li></ul>'
            '<ul id="nav-breadcrumbs" class="nav-breadcrumbs linklist navlinks"><li class="breadcrumbs"><span class="crumb"><a href="./index.php" itemprop="url">Board index</a></span></li></ul></div></div>\n'
            '<div id="page-body" class="page-body" role="main"><h2 class="forum-title"><a href="./viewforum.php?f=12">General Discussion</a></h2>\n'
            '<div class="forumbg announcement"><div class="inner"><ul class="topiclist"><li class="header"><dl class="row-item"><dt><div class="list-inner">Announcements</div></dt></dl></li></ul>\n'
            '<ul class="topiclist topics">\n%s</ul></div></div>\n'
            '<div class="forumbg"><div class="inner"><ul class="topiclist"><li class="header"><dl class="row-item"><dt><div class="list-inner">Topics</div></dt></dl></li></ul>\n'
            '<ul class="topiclist topics">\n%s</ul></div></div>\n'
            '<div class="action-bar bar-bottom"><div class="pagination">1 2 <ul><li class="active"><span>1</span></li><li><a class="button" href="./viewforum.php?f=12&amp;start=25" role="button">2</a></li></ul></div></div>\n'
            '</div><div id="page-footer" class="page-footer" role="contentinfo"><div class="copyright">Powered by <a href="https://www.phpbb.com/">phpBB</a></div></div></div>\n</body>\n</html>\n'
            % ("".join(ann), "".join(rows)))
    page(name, base + "viewforum.php?f=12", "utf8", html, wanted)


def vbulletin(name, host):
    base = "http://%s/" % host
    rows, wanted = [], []
    for t in ids(2, 100, 999):
        rows.append('<tr><td class="alt1" id="td_threadstatusicon_%d"><img src="images/statusicon/thread.gif" id="thread_statusicon_%d" alt="" border="" /></td>'
                    '<td class="alt1" id="td_threadtitle_%d" title="%s"><div><span style="float:right"><img class="inlineimg" src="images/misc/sticky.gif" alt="Sticky Thread" /></span>'
                    '置顶: <a href="showthread.php?t=%d" id="thread_title_%d">%s</a></div><div class="smallfont"><span style="cursor:pointer" onclick="window.open(\'member.php?u=1\', \'_self\')">站长</span></div></td></tr>\n'
                    % (t, t, t, zh_title(8, 14), t, t, zh_title()))
    for t in ids(20, 2000, 60000):
        rows.append('<tr><td class="alt1" id="td_threadstatusicon_%d"><img src="images/statusicon/thread_new.gif" id="thread_statusicon_%d" alt="" border="" /></td>'
                    '<td class="alt1" id="td_threadtitle_%d" title="%s"><div><a href="showthread.php?goto=newpost&amp;t=%d" id="thread_gotonew_%d"><img class="inlineimg" src="images/buttons/firstnew.gif" alt="Go to first new post" border="0" /></a> '
                    '<a href="showthread.php?t=%d" id="thread_title_%d" style="font-weight:bold">%s</a></div><div class="smallfont"><span style="cursor:pointer" onclick="window.open(\'member.php?u=%d\', \'_self\')">网友%d</span></div></td>'
                    '<td class="alt2" title="回复: %d, 查看: %d"><div class="smallfont" style="text-align:right; white-space:nowrap">2024-05-%02d <span class="time">10:%02d</span><br />作者 <a href="member.php?find=lastposter&amp;t=%d" rel="nofollow">某人</a></div></td></tr>\n'
                    % (t, t, t, zh_title(8, 14), t, t, t, t, zh_title(), t % 99, t % 99, R.randint(0, 50), R.randint(50, 999), R.randint(1, 28), R.randint(0, 59), t))
        wanted.append(base + "showthread.php?t=%d" % t)
    html = ('<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN">\n<html xmlns="http://www.w3.org/1999/xhtml" dir="ltr" lang="zh-cn">\n<head>\n'
            '<meta http-equiv="Content-Type" content="text/html; charset=GB2312" />\n<title>摄影器材 - 示例社区</title>\n'
            '<script type="text/javascript">\n<!--\nvar SESSIONURL = "";\nvar vb_disable_ajax = parseInt("0", 10);\n// -->\n</script>\n</head>\n<body>\n'
            '<table class="tborder" cellpadding="6" cellspacing="1" border="0" width="100%%" align="center"><tr><td class="alt1" width="100%%"><div class="navbar" style="font-size:10pt">'
            '<a href="index.php" accesskey="1">示例社区</a> &gt; <a href="forumdisplay.php?f=7">摄影器材</a></div></td></tr></table>\n'
            '<form action="inlinemod.php?forumid=7" method="post" id="inlinemodform">\n<table class="tborder" id="threadslist" cellpadding="6" cellspacing="1" border="0" width="100%%" align="center">\n'
            '<tr><td class="thead" colspan="2">&nbsp;</td><td class="thead" width="100%%"><span style="float:right"><a href="forumdisplay.php?f=7&amp;sort=views">查看</a></span>'
            '<a href="forumdisplay.php?f=7&amp;sort=title&amp;order=asc">主题</a> / <a href="forumdisplay.php?f=7&amp;sort=postusername">作者</a></td></tr>\n'
            '<tbody id="threadbits_forum_7">\n%s</tbody>\n</table>\n</form>\n'
            '<div class="pagenav" align="right"><table class="tborder" cellpadding="3" cellspacing="1" border="0"><tr><td class="vbmenu_control" style="font-weight:normal">第 1 页/共 9 页</td>'
            '<td class="alt2"><span class="smallfont" title="显示结果从 1 到 20"><strong>1</strong></span></td><td class="alt1"><a class="smallfont" href="forumdisplay.php?f=7&amp;page=2" title="显示结果从 21 到 40">2</a></td></tr></table></div>\n'
            '</body>\n</html>\n' % "".join(rows))
    page(name, base + "forumdisplay.php?f=7", "gbk", html, wanted)


def tieba(name, host):
    base = "https://%s/" % host
    rows, wanted = [], []
    for t in ids(2, 5000000000, 9000000000):
        rows.append('<li class=" j_thread_list thread_top j_thread_list clearfix thread_item_box" data-field=\'{"id":%d,"author_name":"吧主","is_top":1}\' >'
                    '<div class="t_con cleafix"><div class="col2_left j_threadlist_li_left"><span class="threadlist_rep_num center_text" title="回复">%d</span></div>'
                    '<div class="col2_right j_threadlist_li_right "><div class="threadlist_lz clearfix"><div class="threadlist_title pull_left j_th_tit ">'
                    '<i class="icon-top" alt="置顶" title="置顶"></i><a rel="noopener" href="/p/%d" title="%s" target="_blank" class="j_th_tit ">%s</a></div></div></div></div></li>\n'
                    % (t, R.randint(10, 999), t, "吧规" + zh_title(), "吧规" + zh_title()))
    for t in ids(30, 5000000000, 9000000000):
        title = zh_title()
        rows.append('<li class=" j_thread_list clearfix thread_item_box" data-field=\'{"id":%d,"author_name":"用户%d","reply_num":%d,"is_good":null}\' >'
                    '<div class="t_con cleafix"><div class="col2_left j_threadlist_li_left"><span class="threadlist_rep_num center_text" title="回复">%d</span></div>'
                    '<div class="col2_right j_threadlist_li_right "><div class="threadlist_lz clearfix"><div class="threadlist_title pull_left j_th_tit ">'
                    '<a rel="noopener" href="/p/%d" title="%s" target="_blank" class="j_th_tit ">%s</a></div>'
                    '<div class="threadlist_author pull_right"><span class="tb_icon_author " title="主题作者: 用户%d"><span class="frs-author-name-wrap"><a rel="noopener" data-field=\'{"un":"u%d"}\' class="frs-author-name j_user_card " href="/home/main/?un=u%d" target="_blank">用户%d</a></span></span></div></div>'
                    '<div class="threadlist_detail clearfix"><div class="threadlist_text pull_left"><div class="threadlist_abs threadlist_abs_onlyline ">%s</div></div></div></div></div></li>\n'
                    % (t, t % 97, t % 50, t % 50, t, title, title, t % 97, t % 97, t % 97, t % 97, zh_title(10, 20)))
        wanted.append(base + "p/%d" % t)
    html = ('<!DOCTYPE html><!--STATUS OK--><html><head><meta charset="UTF-8"><title>数码吧-示例社区</title>'
            '<script>var PageData = {"tbs":"abc","forum":{"name":"数码"}}; var tpl = "<li class=\\" j_thread_list\\"><a href=\\"/p/1\\">模板</a></li>";</script>'
            '<style>.j_thread_list{margin:0}</style></head><body><div id="head" class=" search_bright"><div class="head_inner"><div class="search_top clearfix">'
            '<a href="/" class="search_logo"></a><ul class="nav_list"><li><a href="/f?kw=数码&amp;tab=main">看贴</a></li><li><a href="/f?kw=数码&amp;tab=good">精品</a></li></ul></div></div></div>'
            '<div id="content"><div class="content"><div id="pagelet_frs-list/pagelet/thread_list" class="pagelet_frs-list/pagelet/thread_list"><ul id="thread_top_list" class="thread_top_list"></ul>'
            '<ul id="thread_list" class="threadlist_bright j_threadlist_bright">%s</ul>'
            '<div class="thread_list_bottom clearfix"><div id="frs_list_pager" class="pagination-default clearfix"><span class="pagination-current pagination-item ">1</span>'
            '<a href="//%s/f?kw=数码&amp;pn=50" class="next pagination-item ">下一页&gt;</a></div></div></div></div></div></body></html>'
            % ("".join(rows), host))
    page(name, base + "f?kw=%E6%95%B0%E7%A0%81", "utf8", html, wanted)


# ------------------------------------------------------------------------------------------------------------
# News portals

def rolling_news(name, host):
    base = "https://%s/" % host
    blocks, wanted = [], []
    items = []
    for _ in range(40):
        doc = "".join(R.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(14))
        day = R.randint(10, 12)
        items.append(("https://news.%s/c/2024-05-%02d/doc-i%s.shtml" % (host.split(".", 1)[1], day, doc), zh_title(8, 14), day))
    for k in range(0, 40, 5):
        lis = "".join('<li><a href="%s" target="_blank">%s</a><span>(05月%02d日 %02d:%02d)</span></li>' % (u, t, d, R.randint(0, 23), R.randint(0, 59))
                      for u, t, d in items[k:k + 5])
        blocks.append('<ul class="list_009">%s</ul>' % lis + ('<div class="line"></div>' if k < 35 else ""))
        wanted += [u for u, _, _ in items[k:k + 5]]
    side = "".join('<li><a href="https://news.%s/c/2024-05-11/doc-i%s.shtml" target="_blank">%s</a></li>' % (host.split(".", 1)[1], "".join(R.choice("abcdef0123456789") for _ in range(14)), zh_title(6, 9)) for _ in range(10))
    html = ('<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv="Content-type" content="text/html; charset=gb2312" />\n<title>滚动新闻_示例网</title>\n'
            '<script type="text/javascript">var ARTICLE_NUM = 40; document.write(\'<ul class="list_009"><li><a href="https://news.x/doc.shtml">脚本</a></li></ul>\');</script>\n</head>\n<body>\n'
            '<div class="top_bar"><div class="tb_nav"><a href="https://www.%s/">首页</a> | <a href="https://news.%s/china/">国内</a> | <a href="https://news.%s/world/">国际</a> | '
            '<a href="https://sports.%s/">体育</a> | <a href="https://finance.%s/">财经</a></div></div>\n'
            '<div class="wrap"><div class="main"><h2 class="pageTit">滚动新闻</h2><div class="d_list_txt" id="d_list">%s</div>\n'
            '<div class="pagebox"><span class="pagebox_pre_nolink">上一页</span><span class="pagebox_num_nonce">1</span><span class="pagebox_num"><a href="javascript:void(0)" onclick="newsList.page.goTo(2);">2</a></span></div></div>\n'
            '<div class="side"><h3>排行</h3><ol class="rank">%s</ol></div></div>\n<div class="footer">Copyright &copy; 1996-2024 示例网</div>\n</body>\n</html>\n'
            % ((host.split(".", 1)[1],) * 5 + ("".join(blocks), side)))
    page(name, base + "roll/index.shtml", "gbk", html, wanted)


def people_news(name, host):
    base = "http://%s/" % host
    lis, wanted = [], []
    for t in ids(30, 40000000, 40999999):
        lis.append('<li><a href="/n1/2024/05%02d/c1001-%d.html" target="_blank">%s</a><em>2024年05月%02d日 %02d:%02d</em></li>'
                   % (R.randint(10, 12), t, zh_title(8, 13), R.randint(10, 12), R.randint(0, 23), R.randint(0, 59)))
    for l in lis:
        wanted.append(base + l.split('href="/', 1)[1].split('"', 1)[0])
    html = ('<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset="utf-8">\n<title>时政--示例网</title>\n</head>\n<body>\n'
            '<div class="w1000 nav_top"><a href="http://www.example.com.cn/" target="_blank">首页</a>|<a href="http://politics.example.com.cn/" target="_blank">时政</a>|'
            '<a href="http://world.example.com.cn/" target="_blank">国际</a></div>\n<div class="w1000 columWrap"><div class="ej_left"><div class="ej_list_box clear">'
            '<ul class="list_16 mt10">%s</ul></div>\n<div class="page_n clearfix"><a href="index1.html" class="common_current_page">1</a><a href="index2.html">2</a>'
            '<a href="index3.html">3</a><a href="index2.html">下一页</a></div></div>\n'
            '<div class="ej_right"><div class="hot_box"><h2>热点推荐</h2><ul><li><a href="/n1/2024/0501/c1001-40111111.html">%s</a></li><li><a href="/n1/2024/0502/c1001-40111112.html">%s</a></li></ul></div></div></div>\n'
            '<div class="footer"><a href="http://www.example.com.cn/about/">关于我们</a></div>\n</body>\n</html>\n'
            % ("\n".join(lis), zh_title(6, 8), zh_title(6, 8)))
    page(name, base + "GB/1024/index.html", "utf8", html, wanted)


def gov_notices(name, host):
    base = "http://%s/zwgk/tzgg/" % host
    lis, wanted = [], []
    for k in range(20):
        d = 28 - k
        doc = R.randint(100000, 999999)
        title = zh_title(10, 16)
        lis.append('<li><span class="date">2024-05-%02d</span><a href="./202405/t202405%02d_%d.html" target="_blank" title="%s">%s</a></li>' % (d, d, doc, title, title))
        wanted.append(base + "202405/t202405%02d_%d.html" % (d, doc))
    html = ('<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN">\n<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gbk" />\n'
            '<title>通知公告</title>\n</head>\n<body>\n<div class="head"><div class="nav"><ul><li><a href="../../">首页</a></li><li><a href="../../zwgk/">政务公开</a></li>'
            '<li><a href="../../bsfw/">办事服务</a></li><li><a href="../../hdjl/">互动交流</a></li></ul></div></div>\n'
            '<div class="main"><div class="location">当前位置：<a href="../../">首页</a> &gt; <a href="../">政务公开</a> &gt; 通知公告</div>\n'
            '<div class="list"><ul>\n%s\n</ul></div>\n<div class="page"><script>createPageHTML(12, 0, "index", "html");</script></div></div>\n'
            '<div class="foot">主办单位：示例市人民政府办公室</div>\n</body>\n</html>\n' % "\n".join(lis))
    page(name, base + "index.html", "gbk", html, wanted)


# ------------------------------------------------------------------------------------------------------------
# Blogs

def wordpress(name, host):
    base = "https://%s/" % host
    posts, wanted, recent = [], [], []
    for k in range(10):
        title = en_title()
        url = base + "2024/05/%02d/%s/" % (28 - 2 * k, slug(title))
        pid = 900 - k * 7
        posts.append('<article id="post-%d" class="post-%d post type-post status-publish format-standard hentry category-notes">\n'
                     '<header class="entry-header"><h2 class="entry-title"><a href="%s" rel="bookmark">%s</a></h2>'
                     '<div class="entry-meta"><span class="posted-on"><a href="%s" rel="bookmark"><time class="entry-date published" datetime="2024-05-%02dT09:00:00+00:00">May %d, 2024</time></a></span>'
                     '<span class="byline"> by <span class="author vcard"><a class="url fn n" href="%sauthor/ann/">Ann</a></span></span></div></header>\n'
                     '<div class="entry-content"><p>%s&#8230;</p><p><a href="%s#more-%d" class="more-link">Continue reading<span class="screen-reader-text"> &#8220;%s&#8221;</span></a></p></div>\n'
                     '<footer class="entry-footer"><span class="cat-links">Posted in <a href="%scategory/notes/" rel="category tag">Notes</a></span></footer>\n</article>\n'
                     % (pid, pid, url, title, url, 28 - 2 * k, 28 - 2 * k, base, en_title(12, 20), url, pid, title, base))
        wanted.append(url)
        if k < 5:
            recent.append('<li><a href="%s">%s</a></li>' % (url, title))
    html = ('<!doctype html>\n<html lang="en-US">\n<head>\n<meta charset="UTF-8">\n<title>Notes &#8211; A small blog</title>\n'
            '<script type="application/ld+json">{"@context":"https://schema.org","name":"<a href=\\"/x\\">A small blog</a>"}</script>\n'
            '<style id="wp-custom-css">.entry-title a{color:#222}</style>\n</head>\n<body class="home blog">\n<div id="page" class="site">\n'
            '<header id="masthead" class="site-header"><p class="site-title"><a href="%s" rel="home">A small blog</a></p>'
            '<nav id="site-navigation" class="main-navigation"><ul id="primary-menu" class="menu"><li class="menu-item"><a href="%sabout/">About</a></li>'
            '<li class="menu-item"><a href="%sarchive/">Archive</a></li><li class="menu-item"><a href="%scontact/">Contact</a></li></ul></nav></header>\n'
            '<div id="content" class="site-content"><main id="main" class="site-main">\n%s'
            '<nav class="navigation pagination" aria-label="Posts"><div class="nav-links"><span aria-current="page" class="page-numbers current">1</span>'
            '<a class="page-numbers" href="%spage/2/">2</a><a class="next page-numbers" href="%spage/2/">Next</a></div></nav>\n</main>\n'
            '<aside id="secondary" class="widget-area"><section id="recent-posts-2" class="widget widget_recent_entries"><h2 class="widget-title">Recent Posts</h2><ul>%s</ul></section>'
            '<section id="archives-2" class="widget widget_archive"><ul><li><a href="%s2024/05/">May 2024</a></li><li><a href="%s2024/04/">April 2024</a></li></ul></section></aside></div>\n'
            '<footer id="colophon" class="site-footer"><a href="https://wordpress.org/">Proudly powered by WordPress</a></footer>\n</div>\n</body>\n</html>\n'
            % (base, base, base, base, "".join(posts), base, base, "".join(recent), base, base))
    page(name, base, "utf8", html, wanted)


def hugo(name, host):
    base = "https://%s/" % host
    lis, wanted = [], []
    for k in range(15):
        title = en_title()
        lis.append('<li><span class="date">May %d, 2024</span>\n        <a class="post-link" href="/posts/%s/">%s</a></li>' % (30 - k, slug(title) + str(k), title))
        wanted.append(base + "posts/%s/" % (slug(title) + str(k)))
    html = ('<!DOCTYPE html>\n<html lang="en">\n  <head>\n    <meta charset="utf-8">\n    <title>Posts | Field notes</title>\n  </head>\n  <body>\n'
            '    <header><nav><a href="/">Home</a> <a href="/posts/">Posts</a> <a href="/tags/">Tags</a> <a href="/about/">About</a></nav></header>\n'
            '    <main>\n      <h1>Posts</h1>\n      <ul class="posts">\n        %s\n      </ul>\n    </main>\n'
            '    <footer><p>&copy; 2024 Field notes · <a href="/index.xml">RSS</a></p></footer>\n  </body>\n</html>\n' % "\n        ".join(lis))
    page(name, base + "posts/", "utf8", html, wanted)


def jekyll(name, host):
    base = "https://%s/" % host
    lis, wanted = [], []
    for k in range(12):
        title = en_title()
        path = "blog/2024/%02d/%02d/%s.html" % (5 - k // 6, 28 - k, slug(title))
        lis.append('<li><span class="post-meta">May %d, 2024</span>\n<h3>\n<a class="post-link" href="/%s">\n%s\n</a>\n</h3></li>' % (28 - k, path, title))
        wanted.append(base + path)
    html = ('<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>Weblog</title><link rel="stylesheet" href="/assets/main.css"></head>\n'
            '<body><header class="site-header" role="banner"><div class="wrapper"><a class="site-title" rel="author" href="/">Weblog</a>'
            '<nav class="site-nav"><div class="trigger"><a class="page-link" href="/about/">About</a><a class="page-link" href="/projects/">Projects</a></div></nav></div></header>\n'
            '<main class="page-content" aria-label="Content"><div class="wrapper"><div class="home"><h2 class="post-list-heading">Posts</h2>\n<ul class="post-list">%s</ul>\n'
            '<p class="rss-subscribe">subscribe <a href="/feed.xml">via RSS</a></p></div></div></main>\n'
            '<footer class="site-footer h-card"><div class="wrapper"><ul class="contact-list"><li><a class="u-email" href="mailto:me@example.org">me@example.org</a></li></ul></div></footer></body></html>\n'
            % "\n".join(lis))
    page(name, base, "utf8", html, wanted)


def oldest_first_log(name, host):
    base = "https://%s/" % host
    lis, wanted = [], []
    for k in range(14):
        title = en_title()
        lis.append('<li><a href="changes/%s.html">%s</a> <small>2024-%02d-%02d</small></li>' % (slug(title) + "-" + "abcdefghijklmn"[k], title, 1 + k // 5, 1 + 2 * k))
        wanted.append(base + "changes/%s.html" % (slug(title) + "-" + "abcdefghijklmn"[k]))
    html = ('<html><head><meta charset="utf-8"><title>Change log</title></head><body><div id="top"><a href="index.html">Home</a> · <a href="download.html">Download</a></div>'
            '<h1>Changes, oldest first</h1><ol id="changes">%s</ol><p id="bottom"><a href="archive.html">Older years</a></p></body></html>' % "".join(lis))
    page(name, base + "changes.html", "utf8", html, wanted)


# ------------------------------------------------------------------------------------------------------------
# Classifieds, papers, single-page sites, odd markup

def classifieds(name, host):
    base = "http://%s/" % host
    rows, wanted = [], []
    for t in ids(25, 30000000, 39999999):
        rows.append('<tr logr="p_1_%d_0_0_sortid:%d"><td class="img"><a href="http://bj.%s/ershouche/%dx.shtml" target="_blank"><img lazy_src="//pic.x/p.jpg" alt="%s" /></a></td>'
                    '<td class="t"><a href="http://bj.%s/ershouche/%dx.shtml" target="_blank" class="t">%s</a><i class="clear"></i>'
                    '<span class="fl">%d公里 / %d年</span></td><td class="tc"><b class="pri">%d.%d</b>万</td><td class="tc">%s</td></tr>\n'
                    % (t, t, host, t, "车", host, t, zh_title(5, 9), R.randint(1, 20) * 1000, R.randint(2010, 2023), R.randint(2, 30), R.randint(0, 9),
                       R.choice(["今天", "昨天", "05-10"])))
        wanted.append("http://bj.%s/ershouche/%dx.shtml" % (host, t))
    html = ('<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=gb2312" />\n<title>北京二手车 - 示例分类信息</title>\n</head>\n<body>\n'
            '<div id="header"><div class="nav"><a href="http://bj.%s/">首页</a> &gt; <a href="http://bj.%s/car/">汽车</a> &gt; 二手车</div></div>\n'
            '<div id="selection"><dl><dt>品牌：</dt><dd><a href="/ershouche/dazhong/">大众</a><a href="/ershouche/bentian/">本田</a><a href="/ershouche/fengtian/">丰田</a><a href="/ershouche/aodi/">奥迪</a></dd></dl></div>\n'
            '<div id="infolist"><table class="tbimg" cellpadding="0" cellspacing="0">\n%s</table></div>\n'
            '<div class="pager"><strong><span>1</span></strong><a href="/ershouche/pn2/"><span>2</span></a><a href="/ershouche/pn3/"><span>3</span></a><a class="next" href="/ershouche/pn2/"><span>下一页</span></a></div>\n'
            '</body>\n</html>\n' % (host, host, "".join(rows)))
    page(name, base + "ershouche/", "gbk", html, wanted)


def papers(name, host):
    base = "https://%s/" % host
    items, wanted = [], []
    for k in range(20):
        ident = "2405.%05d" % (1000 + k * 37)
        items.append('<dt><a name="item%d">[%d]</a>&nbsp; <span class="list-identifier"><a href="/abs/%s" title="Abstract" id="%s">arXiv:%s</a> [<a href="/pdf/%s" title="Download PDF" id="pdf-%s">pdf</a>, <a href="/format/%s" title="Other formats">other</a>]</span></dt>\n'
                     '<dd><div class="meta"><div class="list-title mathjax"><span class="descriptor">Title:</span> %s</div><div class="list-authors"><a href="/a/doe_j_1">J. Doe</a>, <a href="/a/roe_r_1">R. Roe</a></div></div></dd>\n'
                     % (k + 1, k + 1, ident, ident, ident, ident, ident, ident, en_title(6, 12)))
        wanted.append(base + "abs/" + ident)
    html = ('<!DOCTYPE html>\n<html lang="en">\n<head><title>Computation and Language new submissions</title><meta charset="utf-8"></head>\n<body>\n'
            '<div id="header"><h1><a href="/">preprints</a> &gt; <a href="/list/cs.CL/recent">cs.CL</a></h1></div>\n<div id="content"><h1>Computation and Language</h1>\n'
            '<ul><li><a href="#item1">New submissions</a></li><li><a href="#item21">Cross-lists</a></li></ul>\n<h3>New submissions for Mon, 13 May 24</h3>\n<dl>\n%s</dl>\n'
            '</div>\n<div id="footer"><a href="/help">Help</a> | <a href="/about">About</a></div>\n</body>\n</html>\n' % "".join(items))
    page(name, base + "list/cs.CL/new", "utf8", html, wanted)


def minified_spa(name, host, rows=60, pad=0):
    base = "https://%s/" % host
    cards, wanted, state = [], [], []
    for t in ids(rows, 100000, 999999):
        title = zh_title(6, 12)
        cards.append('<div class="card" data-v-5f1a2b3c><a href="/item/%d" class="card-link" data-v-5f1a2b3c><h3 class="card-title" data-v-5f1a2b3c>%s</h3>'
                     '<p class="card-desc" data-v-5f1a2b3c>%s</p></a><div class="card-meta" data-v-5f1a2b3c><span data-v-5f1a2b3c>%d 赞</span>'
                     '<a href="/user/%d" class="card-user" data-v-5f1a2b3c>作者%d</a></div></div>' % (t, title, zh_title(15, 30), R.randint(0, 999), t % 500, t % 500))
        state.append('{"id":%d,"title":"%s","html":"<a href=\\"/item/%d\\">%s</a>"}' % (t, title, t, title))
        wanted.append(base + "item/%d" % t)
    filler = "".join('<div class="pad" data-v-5f1a2b3c><span data-v-5f1a2b3c>%s</span></div>' % zh_title(20, 40) for _ in range(pad))
    html = ('<!DOCTYPE html><html lang="zh"><head><meta charset="utf-8"><title>发现 - 示例</title><link rel="stylesheet" href="/css/app.3f2a.css">'
            '<style>.card{padding:8px}.card-title{font-size:16px}</style></head><body><div id="app" data-server-rendered="true">'
            '<header class="topbar" data-v-1b2c><nav data-v-1b2c><a href="/" data-v-1b2c>首页</a><a href="/hot" data-v-1b2c>热门</a><a href="/new" data-v-1b2c>最新</a><a href="/login" data-v-1b2c>登录</a></nav></header>'
            '<!--[--><main class="feed" data-v-5f1a2b3c>%s</main><!--]-->%s<footer data-v-1b2c><a href="/about" data-v-1b2c>关于</a></footer></div>'
            '<script>window.__INITIAL_STATE__={"list":[%s]};</script><script src="/js/app.9c1d.js" defer></script></body></html>'
            % ("".join(cards), filler, ",".join(state)))
    page(name, base + "explore", "utf8", html, wanted)


def douban_group(name, host):
    base = "https://%s/" % host
    rows, wanted = [], []
    for t in ids(25, 300000000, 309999999):
        full = zh_title(12, 18)
        shown = full[:14] + "..." if len(full) > 14 else full
        rows.append('<tr class="">\n<td class="title">\n<a href="https://%s/group/topic/%d/?_i=5%d" title="%s" class="">%s</a>\n</td>\n'
                    '<td nowrap="nowrap"><a href="https://%s/people/u%d/" class="">小组成员%d</a></td>\n<td nowrap="nowrap" class="r-count ">%d</td>\n<td nowrap="nowrap" class="time">05-12 %02d:%02d</td>\n</tr>\n'
                    % (host, t, R.randint(100, 999), full, shown, host, t % 300, t % 300, R.randint(1, 300), R.randint(0, 23), R.randint(0, 59)))
        wanted.append(None)
        wanted[-1] = rows[-1].split('href="', 1)[1].split('"', 1)[0]
    html = ('<!DOCTYPE html>\n<html lang="zh-CN" class="ua-windows">\n<head>\n<meta http-equiv="Content-Type" content="text/html; charset=utf-8">\n<title>读书小组</title>\n</head>\n<body>\n'
            '<div id="db-global-nav" class="global-nav"><div class="bd"><div class="global-nav-items"><ul><li class=""><a href="https://www.%s" target="_blank">首页</a></li>'
            '<li class=""><a href="https://book.%s" target="_blank">读书</a></li><li class=""><a href="https://movie.%s" target="_blank">电影</a></li></ul></div></div></div>\n'
            '<div id="wrapper"><div id="content"><h1>读书小组</h1><div class="grid-16-8 clearfix"><div class="article"><div class="">\n'
            '<table class="olt"><tr class="th"><td>讨论</td><td nowrap="nowrap">作者</td><td nowrap="nowrap">回应</td><td align="right">最后回应</td></tr>\n%s</table>\n'
            '<div class="paginator"><span class="thispage">1</span><a href="?start=25">2</a><span class="next"><a href="?start=25">后页&gt;</a></span></div></div></div>\n'
            '<div class="aside"><div class="mod"><h2>最近加入</h2><div class="member-list"><ul><li><a href="https://%s/people/a1/">甲</a></li><li><a href="https://%s/people/a2/">乙</a></li><li><a href="https://%s/people/a3/">丙</a></li></ul></div></div></div>'
            '</div></div></div>\n</body>\n</html>\n' % (host, host, host, "".join(rows), host, host, host))
    page(name, base + "group/reading/", "utf8", html, wanted)


def uppercase_asp(name, host):
    base = "http://%s/news/" % host
    rows, wanted = [], []
    for t in ids(22, 1000, 9999):
        rows.append('<TR>\n<TD HEIGHT=24 CLASS=td1><IMG SRC=../images/dot.gif WIDTH=5 HEIGHT=5> <A HREF=news_view.asp?id=%d TARGET=_blank>%s</A></TD>\n<TD WIDTH=90 ALIGN=center><FONT COLOR=#999999>2024-5-%d</FONT></TD>\n</TR>\n'
                    % (t, zh_title(6, 12), R.randint(1, 28)))
        wanted.append(base + "news_view.asp?id=%d" % t)
    html = ('<HTML>\n<HEAD>\n<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=gb2312">\n<TITLE>新闻中心</TITLE>\n</HEAD>\n<BODY BGCOLOR=#FFFFFF>\n'
            '<TABLE WIDTH=760 BORDER=0 ALIGN=center><TR><TD><A HREF=../index.asp>网站首页</A> | <A HREF=../about.asp>公司简介</A> | <A HREF=news.asp>新闻中心</A> | <A HREF=../product.asp>产品展示</A> | <A HREF=../contact.asp>联系我们</A></TD></TR></TABLE>\n'
            '<TABLE WIDTH=760 BORDER=0 ALIGN=center><TR><TD WIDTH=180 VALIGN=top><TABLE><TR><TD><A HREF=news.asp?type=1>公司新闻</A></TD></TR><TR><TD><A HREF=news.asp?type=2>行业动态</A></TD></TR><TR><TD><A HREF=news.asp?type=3>技术文章</A></TD></TR></TABLE></TD>\n'
            '<TD VALIGN=top><TABLE WIDTH=100%% BORDER=0 CELLPADDING=0 CELLSPACING=0>\n%s</TABLE>\n'
            '<TABLE WIDTH=100%%><TR><TD ALIGN=center>共 120 条 首页 上一页 <A HREF=news.asp?page=2>下一页</A> <A HREF=news.asp?page=6>尾页</A></TD></TR></TABLE></TD></TR></TABLE>\n'
            '<TABLE WIDTH=760 ALIGN=center><TR><TD ALIGN=center>版权所有 示例公司</TD></TR></TABLE>\n</BODY>\n</HTML>\n' % "".join(rows))
    page(name, base + "news.asp", "gbk", html, wanted)


def single_quoted(name, host):
    base = "http://%s/" % host
    lis, wanted = [], []
    for t in ids(20, 10000, 99999):
        title = zh_title(6, 12)
        lis.append("<li><span class='time'>2024-05-%02d</span><a href='/html/2024/05/%d.html' title='%s' target='_blank'>%s</a></li>" % (R.randint(1, 28), t, title, title))
        wanted.append(base + "html/2024/05/%d.html" % t)
    html = ("<html><head><meta http-equiv='Content-Type' content='text/html; charset=gbk'><title>行业资讯</title></head><body>"
            "<div class='menu'><a href='/'>首页</a><a href='/html/news/'>资讯</a><a href='/html/tech/'>技术</a><a href='/html/down/'>下载</a></div>"
            "<div class='left'><div class='box'><div class='tit'>行业资讯</div><ul class='newslist'>%s</ul></div>"
            "<div class='pages'><a href='/html/news/list_2.html'>下一页</a></div></div>"
            "<div class='right'><div class='box'><div class='tit'>推荐阅读</div><ul><li><a href='/html/2024/04/9001.html'>%s</a></li><li><a href='/html/2024/04/9002.html'>%s</a></li></ul></div></div>"
            "</body></html>" % ("".join(lis), zh_title(6, 8), zh_title(6, 8)))
    page(name, base + "html/news/", "gbk", html, wanted)


def discourse(name, host):
    base = "https://%s/" % host
    rows, wanted = [], []
    for t in ids(1, 1, 50):
        rows.append('<tr class="topic-list-item pinned"><td class="main-link"><span class="link-top-line"><span class="topic-statuses"><span class="topic-status pinned"><svg class="fa d-icon d-icon-thumbtack"></svg></span></span>'
                    '<a href="%st/welcome-to-the-forum/%d" class="title raw-link raw-topic-link" data-topic-id="%d">Welcome to the forum</a></span></td><td class="num posts">1</td></tr>\n' % (base, t, t))
    for t in ids(28, 1000, 20000):
        title = en_title()
        rows.append('<tr class="topic-list-item"><td class="main-link"><span class="link-top-line"><a href="%st/%s/%d" class="title raw-link raw-topic-link" data-topic-id="%d">%s</a></span>'
                    '<div class="link-bottom-line"><a class="badge-wrapper bullet" href="/c/support/5"><span class="badge-category-bg"></span><span class="badge-category clear-badge"><span class="category-name">Support</span></span></a></div></td>'
                    '<td class="posters"><a href="/u/member%d" data-user-card="member%d"><img alt="" width="25" height="25" src="/user_avatar/x/25/1.png" class="avatar"></a></td>'
                    '<td class="num posts">%d</td><td class="num age activity"><a class="post-activity" href="%st/%s/%d/%d"><span class="relative-date">2h</span></a></td></tr>\n'
                    % (base, slug(title), t, t, title, t % 40, t % 40, R.randint(1, 90), base, slug(title), t, R.randint(2, 90)))
        wanted.append(base + "t/%s/%d" % (slug(title), t))
    html = ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>Latest topics - Example Community</title>\n</head>\n<body class="crawler">\n'
            '<header><a href="/"><img src="/uploads/logo.png" alt="Example Community" id="site-logo"></a></header>\n<div id="main-outlet" class="wrap" role="main">\n'
            '<div class="topic-list-container"><table class="topic-list"><thead><tr><th>Topic</th><th></th><th class="replies">Replies</th><th class="views">Views</th><th>Activity</th></tr></thead><tbody>\n%s</tbody></table></div>\n'
            '<div class="navigation" role="navigation"><a href="/latest?page=1" rel="next">next page &rarr;</a></div></div>\n'
            '<footer class="container wrap"><nav class="crawler-nav"><ul><li><a href="/">Home</a></li><li><a href="/categories">Categories</a></li><li><a href="/guidelines">FAQ/Guidelines</a></li></ul></nav></footer>\n</body>\n</html>\n' % "".join(rows))
    page(name, base + "latest", "utf8", html, wanted)


def relative_parent(name, host):
    base = "http://%s/site/news/list/" % host
    lis, wanted = [], []
    for t in ids(18, 100, 9999):
        lis.append('<li class="item"><a href="../../article/%d.htm" class="t">%s</a> <span class="d">[05-%02d]</span></li>' % (t, zh_title(6, 11), R.randint(1, 28)))
        wanted.append("http://%s/site/article/%d.htm" % (host, t))
    html = ('<html><head><meta charset="gbk"><title>新闻列表</title></head><body><div class="nav"><a href="../../index.htm">首页</a><a href="../../about.htm">关于</a><a href="../../contact.htm">联系</a></div>'
            '<div class="content"><ul class="news">%s</ul></div><div class="pager">1 <a href="list_2.htm">2</a> <a href="list_3.htm">3</a></div></body></html>' % "".join(lis))
    page(name, base + "index.htm", "gbk", html, wanted)


def scheme_relative(name, host):
    base = "https://www.%s/" % host
    lis, wanted = [], []
    for t in ids(24, 10000000, 19999999):
        lis.append('<div class="news-item"><h4><a href="//news.%s/a/%d.html" target="_blank"><span class="tag">头条</span>%s</a></h4><p class="info">示例网 · %d评论</p></div>'
                   % (host, t, zh_title(8, 14), R.randint(0, 500)))
        wanted.append("https://news.%s/a/%d.html" % (host, t))
    html = ('<!doctype html><html><head><meta charset="utf-8"><title>要闻</title></head><body><div class="header"><ul class="channel"><li><a href="//www.%s/">首页</a></li><li><a href="//news.%s/">新闻</a></li>'
            '<li><a href="//sports.%s/">体育</a></li><li><a href="//ent.%s/">娱乐</a></li></ul></div><div class="main"><div class="news-list">%s</div></div>'
            '<div class="footer"><a href="//www.%s/about">关于我们</a></div></body></html>' % (host, host, host, host, "".join(lis), host))
    page(name, base, "utf8", html, wanted)


def tuning_set():
    discuz_x("discuz-x3-gbk", "bbs.example-forum.cn")
    discuz_old("discuz-old-gbk", "www.oldboard.example")
    phpbb("phpbb-utf8", "forum.example.org")
    vbulletin("vbulletin-gbk", "club.example-photo.cn")
    tieba("tieba-like-utf8", "tieba.example.com")
    rolling_news("rolling-news-gbk", "roll.example-news.com.cn")
    people_news("people-news-utf8", "politics.example.com.cn")
    gov_notices("gov-notices-gbk", "www.example.gov.cn")
    wordpress("wordpress-utf8", "blog.example.net")
    hugo("hugo-utf8", "notes.example.dev")
    jekyll("jekyll-utf8", "weblog.example.io")
    oldest_first_log("changelog-oldest-first", "tool.example.org")
    classifieds("classifieds-gbk", "example-58.com")
    papers("papers-utf8", "preprints.example.org")
    minified_spa("minified-spa-utf8", "feed.example.app")
    douban_group("group-topics-utf8", "example-group.com")
    uppercase_asp("uppercase-asp-gbk", "www.example-company.cn")
    single_quoted("single-quoted-gbk", "www.example-info.cn")
    discourse("discourse-utf8", "community.example.org")
    relative_parent("relative-parent-gbk", "www.example-school.edu.cn")
    scheme_relative("scheme-relative-utf8", "example-portal.com")
    tuning_set_more()


# ------------------------------------------------------------------------------------------------------------
# The held-out set: engines the proposal was not tuned on, written after it was done and scored once.

def link_aggregator(name, host):
    base = "https://%s/" % host
    rows, wanted = [], []
    for k, t in enumerate(ids(30, 40000000, 40999999)):
        site = R.choice(["example-tech.org", "blog.example.dev", "example-science.net", "news.example.io"])
        url = "https://%s/%s" % (site, slug(en_title()))
        rows.append('<tr class="athing" id="%d"><td align="right" valign="top" class="title"><span class="rank">%d.</span></td>'
                    '<td valign="top" class="votelinks"><center><a id="up_%d" href="vote?id=%d&amp;how=up&amp;goto=news"><div class="votearrow" title="upvote"></div></a></center></td>'
                    '<td class="title"><span class="titleline"><a href="%s">%s</a><span class="sitebit comhead"> (<a href="from?site=%s"><span class="sitestr">%s</span></a>)</span></span></td></tr>'
                    '<tr><td colspan="2"></td><td class="subtext"><span class="subline"><span class="score" id="score_%d">%d points</span> by <a href="user?id=u%d" class="hnuser">u%d</a> '
                    '<span class="age"><a href="item?id=%d">%d hours ago</a></span> | <a href="item?id=%d">%d&nbsp;comments</a></span></td></tr><tr class="spacer" style="height:5px"></tr>\n'
                    % (t, k + 1, t, t, url, en_title(), site, site, t, R.randint(1, 500), t % 90, t % 90, t, R.randint(1, 20), t, R.randint(0, 300)))
        wanted.append(url)
    html = ('<html lang="en" op="news"><head><meta name="referrer" content="origin"><title>Links</title></head><body><center><table id="hnmain" border="0" cellpadding="0" cellspacing="0" width="85%%">'
            '<tr><td><table border="0" cellpadding="0" cellspacing="0" width="100%%"><tr><td><span class="pagetop"><b class="hnname"><a href="news">Links</a></b>'
            '<a href="newest">new</a> | <a href="front">past</a> | <a href="newcomments">comments</a> | <a href="ask">ask</a> | <a href="submit">submit</a></span></td></tr></table></td></tr>'
            '<tr id="pagespace" title="" style="height:10px"></tr><tr><td><table border="0" cellpadding="0" cellspacing="0">\n%s'
            '<tr class="morespace" style="height:10px"></tr><tr><td colspan="2"></td><td class="title"><a href="?p=2" class="morelink" rel="next">More</a></td></tr></table></td></tr>'
            '<tr><td><center><span class="yclinks"><a href="newsguidelines.html">Guidelines</a> | <a href="newsfaq.html">FAQ</a></span></center></td></tr></table></center></body></html>'
            % "".join(rows))
    page(name, base + "news", "utf8", html, wanted)


def ghost_blog(name, host):
    base = "https://%s/" % host
    cards, wanted = [], []
    for k in range(12):
        s = slug(en_title()) + "-%d" % k
        cards.append('<article class="post-card post tag-notes"><a class="post-card-image-link" href="/%s/"><img class="post-card-image" src="/content/images/%d.jpg" alt="" loading="lazy"></a>'
                     '<div class="post-card-content"><a class="post-card-content-link" href="/%s/"><header class="post-card-header"><div class="post-card-primary-tag">Notes</div>'
                     '<h2 class="post-card-title">%s</h2></header><section class="post-card-excerpt"><p>%s</p></section></a>'
                     '<footer class="post-card-meta"><time class="post-card-meta-date" datetime="2024-05-%02d">May %d, 2024</time><span class="post-card-meta-length">5 min read</span></footer></div></article>\n'
                     % (s, k, s, en_title(), en_title(14, 24), 28 - k, 28 - k))
        wanted.append(base + s + "/")
    html = ('<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Studio notes</title></head><body class="home-template">'
            '<div class="viewport"><header id="gh-head" class="gh-head outer"><nav class="gh-head-inner inner"><div class="gh-head-menu"><ul class="nav"><li class="nav-home nav-current"><a href="https://%s/">Home</a></li>'
            '<li class="nav-about"><a href="https://%s/about/">About</a></li><li class="nav-tags"><a href="https://%s/tags/">Tags</a></li></ul></div></nav></header>'
            '<main id="site-main" class="site-main outer"><div class="inner posts"><div class="post-feed">\n%s</div><nav class="pagination"><a class="older-posts" href="/page/2/">Older Posts</a></nav></div></main>'
            '<footer class="site-footer outer"><div class="inner"><section class="copyright"><a href="https://%s/">Studio notes</a> &copy; 2024</section></div></footer></div></body></html>'
            % (host, host, host, "".join(cards), host))
    page(name, base, "utf8", html, wanted)


def portal_news_gbk(name, host):
    base = "https://www.%s/" % host
    lis, wanted = [], []
    for t in ids(24, 700000000, 799999999):
        a = "https://www.%s/a/%d_%d" % (host, t, R.randint(100000, 999999))
        lis.append('<li class="news-item"><div class="pic"><a href="%s" target="_blank"><img src="//img.%s/%d.jpg"></a></div><div class="txt"><h4><a href="%s" target="_blank">%s</a></h4>'
                   '<p class="info"><span class="src">示例号</span><span class="time">%d分钟前</span><a class="com" href="%s#comment_area" target="_blank">%d评论</a></p></div></li>\n'
                   % (a, host, t, a, zh_title(8, 14), R.randint(1, 59), a, R.randint(0, 999)))
        wanted.append(a)
    html = ('<!DOCTYPE html><html><head><meta charset="gbk"><title>新闻_示例门户</title></head><body><div class="head-nav"><ul><li><a href="//www.%s/">首页</a></li><li><a href="//news.%s/">新闻</a></li>'
            '<li><a href="//sports.%s/">体育</a></li><li><a href="//auto.%s/">汽车</a></li></ul></div><div class="main clearfix"><div class="left"><ul class="news-list">\n%s</ul>'
            '<div class="more-load"><a href="javascript:void(0)">加载更多</a></div></div><div class="right"><div class="hot-rank"><h3>热榜</h3><ol><li><a href="https://www.%s/a/600000001_1">%s</a></li>'
            '<li><a href="https://www.%s/a/600000002_1">%s</a></li><li><a href="https://www.%s/a/600000003_1">%s</a></li></ol></div></div></div></body></html>'
            % (host, host, host, host, "".join(lis), host, zh_title(6, 9), host, zh_title(6, 9), host, zh_title(6, 9)))
    page(name, base + "c/8/", "gbk", html, wanted)


def nodebb(name, host):
    base = "https://%s/" % host
    lis, wanted = [], []
    for k, t in enumerate(ids(20, 100, 9000)):
        s = slug(en_title())
        pinned = k == 0
        lis.append('<li component="category/topic" class="row clearfix category-item %s" data-tid="%d" data-index="%d" data-cid="3">'
                   '<div class="col-md-6 col-sm-9 col-xs-10 content"><div class="avatar pull-left"><a href="/user/m%d" class="pull-left"><span class="avatar avatar-sm">M</span></a></div>'
                   '<h2 component="topic/header" class="title"><i component="topic/pinned" class="fa fa-thumb-tack %s" title="Pinned"></i><a href="/topic/%d/%s" itemprop="url">%s</a></h2>'
                   '<small><a href="/category/3/general"><span class="fa-stack fa-lg"><i class="fa fa-comments fa-stack-1x"></i></span>General</a> &bull; <span class="timeago" title="2024-05-%02dT10:00:00.000Z"></span></small></div>'
                   '<div class="mobile-stat col-xs-2 visible-xs text-right"><span class="human-readable-number">%d</span> <a href="/topic/%d/%s/%d"><i class="fa fa-arrow-circle-right"></i></a></div></li>\n'
                   % ("pinned" if pinned else "unpinned", t, k, t % 30, "" if pinned else "hide", t, s, en_title(), R.randint(1, 28), R.randint(1, 99), t, s, R.randint(2, 30)))
        if not pinned:
            wanted.append(base + "topic/%d/%s" % (t, s))
    html = ('<!DOCTYPE html><html lang="en-GB"><head><meta charset="utf-8"><title>General | Example forum</title></head><body class="page-category"><nav class="navbar navbar-default navbar-fixed-top header" id="header-menu">'
            '<ul id="main-nav" class="nav navbar-nav"><li><a class="navigation-link" href="/categories" title="Categories">Categories</a></li><li><a class="navigation-link" href="/recent">Recent</a></li>'
            '<li><a class="navigation-link" href="/tags">Tags</a></li><li><a class="navigation-link" href="/popular">Popular</a></li><li><a class="navigation-link" href="/users">Users</a></li></ul></nav>'
            '<div class="container" id="content"><div class="category"><div class="row"><div class="col-md-12"><ul component="category" class="topic-list" itemscope>\n%s</ul></div></div>'
            '<div component="pagination" class="text-center pagination-container"><ul class="pagination hidden-xs"><li class="page active"><a href="?page=1">1</a></li><li class="page"><a href="?page=2">2</a></li></ul></div></div></div>'
            '<script>var config = {"relative_path":"","upload_url":"/assets/uploads"};</script></body></html>' % "".join(lis))
    page(name, base + "category/3/general", "utf8", html, wanted)


def job_board_gbk(name, host):
    base = "http://bj.%s/" % host
    dls, wanted = [], []
    for t in ids(25, 3000000000, 3999999999):
        dls.append('<dl class="list-noimg job-list clearfix" pzl="%d"><dt><a href="/zpshichangyingxiao/%dx.htm" target="_blank" class="list_title gj_tongji" gjalog="xx">%s</a>'
                   '<i class="icon-jp" title="精品"></i></dt><dd class="company"><a href="/fang/c%d/" target="_blank" class="list_title" title="示例公司">示例公司%d</a></dd>'
                   '<dd class="pay">%d-%d元</dd><dd class="pub-time"><span>05-%02d</span></dd></dl>\n'
                   % (t, t, zh_title(4, 8), t % 1000, t % 1000, R.randint(3, 6) * 1000, R.randint(7, 12) * 1000, R.randint(1, 28)))
        wanted.append(base + "zpshichangyingxiao/%dx.htm" % t)
    html = ('<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN"><html><head><meta http-equiv="Content-Type" content="text/html; charset=gbk" /><title>北京市场营销招聘</title></head><body>'
            '<div class="header"><div class="nav"><a href="/">首页</a> <a href="/zhaopin/">招聘</a> <a href="/fang/">房产</a> <a href="/che/">二手车</a></div></div>'
            '<div class="filter"><dl><dt>区域：</dt><dd><a href="/zpshichangyingxiao/chaoyang/">朝阳</a><a href="/zpshichangyingxiao/haidian/">海淀</a><a href="/zpshichangyingxiao/dongcheng/">东城</a><a href="/zpshichangyingxiao/xicheng/">西城</a></dd></dl></div>'
            '<div class="leftBox"><div class="job-list-wrap">\n%s</div><div class="pageBox"><ul class="pageLink clearfix"><li><a class="linkOn"><span>1</span></a></li><li><a href="/zpshichangyingxiao/o2/"><span>2</span></a></li></ul></div></div>'
            '</body></html>' % "".join(dls))
    page(name, base + "zpshichangyingxiao/", "gbk", html, wanted)


def old_portal_br(name, host):
    base = "http://www.%s/" % host
    links, wanted = [], []
    for t in ids(20, 1000, 99999):
        links.append('<font color=#ff6600>·</font><a href=/html/2024/0512/%d.html target=_blank class=a1>%s</a><font color=#999999>(05-12)</font><br>' % (t, zh_title(6, 12)))
        wanted.append(base + "html/2024/0512/%d.html" % t)
    html = ('<html><head><meta http-equiv=Content-Type content="text/html; charset=gb2312"><title>示例信息港</title></head><body topmargin=0>'
            '<table width=778 border=0 align=center cellpadding=0 cellspacing=0><tr><td height=25 bgcolor=#0066cc><a href=/ class=w>首页</a> | <a href=/html/news/ class=w>新闻</a> | <a href=/html/bbs/ class=w>论坛</a> | <a href=/html/down/ class=w>下载</a></td></tr></table>'
            '<table width=778 border=0 align=center><tr><td width=200 valign=top><table><tr><td><b>栏目导航</b></td></tr><tr><td><a href=/html/news/gn/>国内</a><br><a href=/html/news/gj/>国际</a><br><a href=/html/news/sh/>社会</a></td></tr></table></td>'
            '<td valign=top><table width=100%% border=0><tr><td class=title><b>最新更新</b></td></tr><tr><td class=list>%s</td></tr></table></td></tr></table>'
            '<table width=778 align=center><tr><td align=center>Copyright 2004-2024 示例信息港</td></tr></table></body></html>' % "".join(links))
    page(name, base, "gbk", html, wanted)


def mobile_forum_utf8(name, host):
    base = "https://m.%s/" % host
    items, wanted = [], []
    for t in ids(20, 1000000, 1999999):
        items.append('<a class="topic-item" href="/thread/%d?from=list"><div class="topic-title">%s</div><div class="topic-meta"><span class="author">用户%d</span><span class="reply">%d</span></div></a>'
                     % (t, zh_title(6, 14), t % 300, R.randint(0, 99)))
        wanted.append(base + "thread/%d?from=list" % t)
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width"><title>手机版 - 示例论坛</title></head><body>'
            '<header class="bar"><a class="back" href="/">返回</a><h1>灌水区</h1><a class="post" href="/post/new?fid=2">发帖</a></header>'
            '<div class="tabs"><a class="on" href="/forum/2?order=reply">最新回复</a><a href="/forum/2?order=new">最新发表</a><a href="/forum/2?digest=1">精华</a></div>'
            '<section class="topic-list">%s</section><a class="load-more" href="/forum/2?page=2">加载更多</a>'
            '<script>window.__DATA__={"topics":[{"url":"/thread/1"}]}</script></body></html>' % "".join(items))
    page(name, base + "forum/2", "utf8", html, wanted)


def heldout_set():
    link_aggregator("link-aggregator-utf8", "links.example.com")
    ghost_blog("ghost-blog-utf8", "studio.example.com")
    portal_news_gbk("portal-news-gbk", "example-portal.cn")
    nodebb("nodebb-utf8", "talk.example.net")
    job_board_gbk("job-board-gbk", "example-jobs.cn")
    old_portal_br("old-portal-br-gbk", "example-info.com.cn")
    mobile_forum_utf8("mobile-forum-utf8", "example-bbs.cn")
    heldout_set_more()


# Held out as well, written before the proposal learnt cards, link aggregators, heavy navigation and feeds.

def card_grid_aria(name, host):
    base = "https://%s/" % host
    cards, wanted = [], []
    for k in range(18):
        title = en_title(5, 10)
        s = "/stories/%s-%d" % (slug(title), 5000 - k * 3)
        cards.append('<a class="card" href="%s" aria-label="%s"><div class="card__media"><img src="/img/%d.webp" alt=""></div>'
                     '<div class="card__body"><span class="card__kicker">Engineering</span><div class="card__date">May %d, 2024</div><div class="card__read">%d minute read</div></div></a>\n'
                     % (s, title, k, 28 - k, R.randint(3, 12)))
        wanted.append((base + s[1:], title))
    html = ('<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Stories</title></head><body>'
            '<header class="site-header"><a class="logo" href="/">Example Co</a><nav><a href="/product">Product</a><a href="/pricing">Pricing</a><a href="/stories">Stories</a><a href="/careers">Careers</a><a href="/contact">Contact us today</a></nav></header>'
            '<main><h1>Stories</h1><section class="grid grid--3">\n%s</section><a class="button" href="/stories?page=2">Load more</a></main>'
            '<footer><ul><li><a href="/legal/privacy">Privacy policy</a></li><li><a href="/legal/terms">Terms of service</a></li><li><a href="/legal/cookies">Cookie settings</a></li></ul></footer></body></html>'
            % "".join(cards))
    page(name, base + "stories", "utf8", html, wanted)


def card_blog_more_zh(name, host):
    base = "https://%s/" % host
    cards, wanted = [], []
    for pid in ids(10, 1000, 3000):
        title = zh_title(6, 12)
        u = "/archives/%d.html" % pid
        cards.append('<div class="post-card"><div class="thumb"><a href="%s"><img src="/usr/uploads/%d.jpg"></a></div><div class="info"><h3 class="post-title"><a href="%s">%s</a></h3>'
                     '<p class="excerpt">%s……</p><div class="meta"><span class="date">2024-05-%02d</span><span class="views">%d 阅读</span><a class="readmore" href="%s">阅读全文 &raquo;</a></div></div></div>\n'
                     % (u, pid, u, title, zh_title(15, 25), R.randint(1, 28), R.randint(10, 900), u))
        wanted.append((base + u[1:], title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>某某的博客</title></head><body><div id="header"><div class="site-name"><a href="/">某某的博客</a></div>'
            '<ul class="nav-menu"><li><a href="/">首页</a></li><li><a href="/about.html">关于</a></li><li><a href="/links.html">友链</a></li><li><a href="/archives.html">归档</a></li></ul></div>'
            '<div id="main"><div class="post-list">\n%s</div><div class="page-navigator"><a href="/page/2/">下一页</a></div></div>'
            '<div id="sidebar"><h3>分类</h3><ul><li><a href="/category/tech/">技术</a></li><li><a href="/category/life/">生活</a></li><li><a href="/category/read/">读书</a></li></ul></div></body></html>'
            % "".join(cards))
    page(name, base, "utf8", html, wanted)


def aggregator_new_markup(name, host):
    base = "https://%s/" % host
    rows, wanted = [], []
    sites = ["example-tech.org", "blog.example.dev", "example-science.net", "news.example.io", "example.ac.uk", "research.example.edu",
             "example-photo.net", "dev.example.com", "example-law.org", "example-hw.info"]
    for k, t in enumerate(ids(30, 5000000, 5999999)):
        site = sites[k % len(sites)] if k < 10 else R.choice(sites)
        title = en_title(5, 11)
        url = "https://%s/%d/%s" % (site, R.randint(2020, 2024), slug(title))
        rows.append('<div class="story" data-id="%d"><div class="story-vote"><button class="up" aria-label="Upvote">&#9650;</button></div><div class="story-main">'
                    '<span class="story-rank">%d.</span><a class="story-link" href="%s" rel="nofollow">%s</a> <span class="story-domain">(%s)</span>'
                    '<div class="story-meta"><span>%d points</span> by <a href="/u/p%d">p%d</a> <a href="/s/%d">%d comments</a></div></div></div>\n'
                    % (t, k + 1, url, title, site, R.randint(2, 400), t % 70, t % 70, t, R.randint(0, 200)))
        wanted.append((url, title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Example Links</title></head><body><div class="topbar"><a class="brand" href="/">Example Links</a>'
            '<a href="/newest">newest</a><a href="/active">active</a><a href="/ask">ask</a><a href="/show">show</a><a href="/submit">submit</a><a href="/login">login</a></div>'
            '<div class="stories">\n%s</div><div class="more"><a href="/?p=2">More</a></div><div class="foot"><a href="/about">About</a> · <a href="/rules">Rules</a></div></body></html>'
            % "".join(rows))
    page(name, base, "utf8", html, wanted)


def what_we_read(name, host):
    base = "https://%s/" % host
    lis, wanted = [], []
    for k in range(16):
        site = ["example-one.com", "example-two.net", "www.example-three.org", "essays.example.io", "example-four.co", "example-five.blog",
                "example-six.dev", "example-seven.news"][k % 8]
        title = en_title(6, 11)
        url = "https://%s/p/%s" % (site, slug(title) + str(k))
        lis.append('<li class="pick"><p><a href="%s">%s</a> — <em>%s</em></p><p class="why">%s</p></li>\n' % (url, title, site, en_title(10, 18)))
        wanted.append((url, title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>What we read this week</title></head><body><nav class="menu"><a href="/">Home</a><a href="/archive">Archive</a>'
            '<a href="/about">About</a><a href="/subscribe">Subscribe</a><a href="/rss.xml">RSS</a><a href="/contact">Contact</a></nav>'
            '<article class="issue"><h1>Issue 212: what we read</h1><p>Picks from the week.</p><ol class="picks">\n%s</ol><p>See you next week.</p></article>'
            '<footer><a href="https://example-social.net/@reads">Social</a> <a href="https://example-code.org/reads">Source</a></footer></body></html>' % "".join(lis))
    page(name, base + "issues/212", "utf8", html, wanted)


def corporate_blog(name, host):
    base = "https://www.%s/" % host
    mega = "".join('<li class="dropdown"><a class="dropdown-toggle" href="/products/%s">%s</a><ul class="dropdown-menu">%s</ul></li>'
                   % (g, g.capitalize(), "".join('<li><a href="/products/%s/%s">%s %s platform overview</a></li>' % (g, w, g.capitalize(), w) for w in ["cloud", "edge", "data", "security", "mobile", "desktop", "partner", "pricing"]))
                   for g in ["compute", "storage", "network", "analytics", "identity"])
    drawer = "".join('<li><a href="/solutions/%s">Solutions for the %s industry teams</a></li>' % (w, w) for w in ["retail", "banking", "health", "media", "energy", "travel", "public", "schools", "games", "farming"])
    arts, wanted = [], []
    for k in range(12):
        title = en_title(6, 12)
        u = "/blog/2024/05/%s" % slug(title)
        arts.append('<article class="blog-teaser"><a class="blog-teaser__image" href="%s"><img src="/img/b%d.jpg" alt=""></a><div class="blog-teaser__text"><span class="eyebrow">Engineering</span>'
                    '<h3 class="blog-teaser__title"><a href="%s">%s</a></h3><time datetime="2024-05-%02d">May %d, 2024</time><p>%s</p></div></article>\n'
                    % (u, k, u, title, 28 - k, 28 - k, en_title(14, 24)))
        wanted.append((base + u[1:], title))
    foot = "".join('<div class="footer-col"><h4>%s</h4><ul>%s</ul></div>' % (c, "".join('<li><a href="/%s/%d">%s resource number %d</a></li>' % (c, i, c, i) for i in range(9)))
                   for c in ["company", "developers", "support", "community"])
    pad = '<script>window.__CONFIG__ = %s;</script>' % ("{" + ",".join('"k%d":"%s"' % (i, "x" * 200) for i in range(600)) + "}")
    html = ('<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Blog | Example Corp</title>%s</head><body>'
            '<header class="global-header"><div class="utility"><a href="/login">Sign in</a><a href="/contact-sales">Contact sales</a></div><nav class="main-nav" aria-label="Main"><ul class="menu">%s</ul></nav>'
            '<div class="mobile-drawer" hidden><ul class="drawer-list">%s</ul></div></header>'
            '<div class="breadcrumb"><a href="/">Home</a> / <a href="/blog">Blog</a></div>'
            '<main id="content"><h1>The Example Corp blog</h1><div class="blog-list">\n%s</div><nav class="pager"><a href="/blog?page=2">Next page</a></nav>'
            '<section class="tag-cloud"><a href="/blog/tag/ai">AI</a><a href="/blog/tag/cloud">Cloud</a><a href="/blog/tag/ops">Ops</a><a href="/blog/tag/data">Data</a><a href="/blog/tag/go">Go</a></section></main>'
            '<footer class="global-footer">%s</footer></body></html>' % (pad, mega, drawer, "".join(arts), foot))
    page(name, base + "blog", "utf8", html, wanted)


def security_releases(name, host):
    base = "https://%s/" % host
    rows, wanted = [], []
    major, minor = 9, 210
    for k in range(210):
        v = "%d.%d.%d" % (major - k // 70, (k // 10) % 7, 209 - k)
        u = "/security/advisories/QSA-2024-%04d" % (900 - k)
        title = "QSA-2024-%04d %s in %s" % (900 - k, R.choice(["Heap overflow", "Use after free", "Path traversal", "Header injection", "Integer wrap"]), en_title(2, 4).lower())
        rows.append('<tr><td><a href="%s">%s</a></td><td>%s</td><td><span class="sev sev-%s">%s</span></td><td>2024-%02d-%02d</td></tr>\n'
                    % (u, title, v, ["low", "high"][k % 2], ["Low", "High"][k % 2], 12 - k // 20, k % 28 + 1))
        wanted.append((base + u[1:], title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Security advisories</title></head><body><div class="navbar"><ul><li><a href="/">Home</a></li><li><a href="/download">Download</a></li>'
            '<li><a href="/docs">Docs</a></li><li><a href="/community">Community</a></li><li><a href="/security">Security</a></li><li><a href="/blog">Blog</a></li></ul></div>'
            '<div class="content"><h1>Security advisories</h1><table class="advisories"><thead><tr><th>Advisory</th><th>Fixed in</th><th>Severity</th><th>Date</th></tr></thead><tbody>\n%s</tbody></table></div></body></html>'
            % "".join(rows))
    page(name, base + "security/", "utf8", html, wanted)


def classifieds_two_shapes(name, host):
    base = "https://sh.%s/" % host
    rows, wanted = [], []
    for k, t in enumerate(ids(120, 40000000000, 49999999999)):
        title = zh_title(6, 12)
        u = "https://sh.%s/ershoufang/%dx.shtml" % (host, t)
        if k % 3 == 0:
            rows.append('<li class="house-cell"><div class="img-list"><a href="%s" target="_blank"><img lazy_src="//pic.%s/%d.jpg"></a></div><div class="des"><h2><a href="%s" class="strongbox" target="_blank">%s</a></h2>'
                        '<p class="room">%d室%d厅</p><p class="infor"><a class="area" href="/pudong/">浦东</a></p></div><div class="money"><b class="strongbox">%d</b>万</div></li>\n'
                        % (u, host, t, u, title, R.randint(1, 4), R.randint(1, 2), R.randint(100, 900)))
        else:
            rows.append('<li class="house-cell noimg"><div class="des"><h2><a href="%s" class="strongbox" target="_blank">%s</a><em class="icon-jing">精</em></h2>'
                        '<p class="infor"><a class="area" href="/minhang/">闵行</a><span class="sendTime">%d小时前</span></p></div><div class="money"><b class="strongbox">%d</b>万</div></li>\n'
                        % (u, title, R.randint(1, 23), R.randint(100, 900)))
        wanted.append((u, title))
    html = ('<!DOCTYPE html><html><head><meta charset="gbk"><title>上海二手房</title></head><body><div class="header-wrap"><ul class="nav"><li><a href="/">首页</a></li><li><a href="/ershoufang/">二手房</a></li><li><a href="/chuzu/">租房</a></li><li><a href="/shangpu/">商铺</a></li></ul></div>'
            '<div class="filter-wrap"><a href="/pudong/">浦东</a><a href="/minhang/">闵行</a><a href="/xuhui/">徐汇</a><a href="/jingan/">静安</a><a href="/baoshan/">宝山</a></div>'
            '<div class="content-side-left"><ul class="house-list">\n%s</ul><div class="pager"><a class="next" href="/ershoufang/pn2/">下一页</a></div></div></body></html>' % "".join(rows))
    page(name, base + "ershoufang/", "gbk", html, wanted)


def rolling_two_shapes(name, host):
    base = "http://www.%s/" % host
    lis, wanted = [], []
    for k, t in enumerate(ids(40, 100000, 999999)):
        title = zh_title(8, 14)
        u = "http://www.%s/news/2024-05-12/%d.html" % (host, t)
        if k % 4 == 1:
            lis.append('<li class="pic"><span class="tag">[视频]</span><a href="%s" target="_blank"><b>%s</b></a><span class="time">05-12 %02d:%02d</span></li>' % (u, title, 23 - k // 2, k))
        else:
            lis.append('<li><span class="tag">[国内]</span><a href="%s" target="_blank">%s</a><span class="time">05-12 %02d:%02d</span></li>' % (u, title, 23 - k // 2, k))
        wanted.append((u, title))
    html = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=gb2312"><title>即时新闻</title></head><body><div id="nav"><a href="/">首页</a> <a href="/news/">新闻</a> <a href="/finance/">财经</a> <a href="/tech/">科技</a></div>'
            '<div id="content"><div class="left"><div class="newsList"><ul>%s</ul></div><div class="pages"><a href="index_2.html">下一页</a></div></div>'
            '<div class="right"><h3>点击排行</h3><ul class="rank">%s</ul></div></div></body></html>'
            % ("".join(lis), "".join('<li><a href="http://www.%s/news/2024-05-11/%d.html">%s</a></li>' % (host, R.randint(100000, 999999), zh_title(6, 9)) for _ in range(8))))
    page(name, base + "news/", "gbk", html, wanted)


def forum_front_page(name, host):
    base = "http://%s/" % host
    latest, wanted = [], []
    for t in ids(20, 100000, 300000):
        title = zh_title(6, 12)
        latest.append('<li><em><a href="forum-%d-1.html">[%s]</a></em><a href="thread-%d-1-1.html" title="%s">%s</a><span class="xg1">%d 回复</span></li>' % (R.randint(2, 9), zh_title(2, 2), t, title, title, R.randint(0, 99)))
        wanted.append((base + "thread-%d-1-1.html" % t, title))
    hot = "".join('<li><a href="thread-%d-1-1.html">%s</a></li>' % (t, zh_title(6, 10)) for t in ids(8, 10000, 99999))
    nodes = "".join('<dl><dt><a href="forum-%d-1.html">%s</a></dt><dd>主题: %d</dd></dl>' % (f, zh_title(2, 3), R.randint(100, 9999)) for f in range(2, 14))
    html = ('<!DOCTYPE html><html><head><meta charset="gbk"><title>示例社区 - 首页</title></head><body><div id="hd"><div id="nv"><ul><li><a href="portal.php">门户</a></li><li><a href="forum.php">论坛</a></li><li><a href="group.php">群组</a></li></ul></div></div>'
            '<div id="wp"><div class="grid"><div class="grid-left"><div class="bm"><div class="bm_h"><h2>最新主题</h2></div><div class="bm_c"><ul class="latest-list">%s</ul></div></div></div>'
            '<div class="grid-right"><div class="bm"><div class="bm_h"><h2>热帖</h2></div><ul class="hot-list">%s</ul></div></div></div>'
            '<div class="fl bm"><div class="bm_h"><h2>版块</h2></div><div class="bm_c">%s</div></div></div><div id="ft">Powered by 示例</div></body></html>'
            % ("".join(latest), hot, nodes))
    page(name, base + "forum.php", "gbk", html, wanted)


def nexus_torrents(name, host):
    base = "https://%s/" % host
    rows, wanted = [], []
    for k, t in enumerate(ids(50, 10000, 99999)):
        title = "%s.%d.1080p.WEB-DL.x264" % (en_title(2, 4).title().replace(" ", "."), R.randint(2000, 2024))
        sticky = '<img class="sticky" src="pic/trans.gif" alt="Sticky" title="置顶" />' if k < 2 else ""
        rows.append('<tr><td class="rowfollow nowrap" valign="middle" style="padding:0px"><a href="?cat=40"><img class="c_movie" src="pic/cattrans.gif" alt="电影" title="电影" /></a></td>'
                    '<td class="rowfollow" width="100%%" align="left"><table class="torrentname" width="100%%"><tr class="sticky_top"><td class="embedded">%s<a title="%s" href="details.php?id=%d&amp;hit=1"><b>%s</b></a><br />%s</td>'
                    '<td width="20" class="embedded" style="text-align:right" valign="middle"><a href="download.php?id=%d"><img class="download" src="pic/trans.gif" alt="download" /></a></td></tr></table></td>'
                    '<td class="rowfollow"><a href="details.php?id=%d&amp;hit=1&amp;cmtpage=1#startcomments">%d</a></td><td class="rowfollow nowrap"><span title="2024-05-12 10:00:00">%d小时</span></td>'
                    '<td class="rowfollow">%d.%d GB</td><td class="rowfollow" align="center"><b><a href="details.php?id=%d&amp;hit=1&amp;dllist=1#seeders">%d</a></b></td></tr>\n'
                    % (sticky, title, t, title, zh_title(4, 8), t, t, R.randint(0, 50), R.randint(1, 23), R.randint(1, 40), R.randint(0, 9), t, R.randint(1, 300)))
        wanted.append((base + "details.php?id=%d&hit=1" % t, title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>示例PT :: 种子 - Powered by NexusPHP</title></head><body><table class="mainouter"><tr><td id="nav_block">'
            '<table class="main"><tr><td class="embedded"><div id="nav"><ul id="mainmenu" class="menu"><li><a href="index.php">首&nbsp;&nbsp;页</a></li><li><a href="forums.php">论&nbsp;&nbsp;坛</a></li>'
            '<li class="selected"><a href="torrents.php">种&nbsp;&nbsp;子</a></li><li><a href="offers.php">候&nbsp;&nbsp;选</a></li><li><a href="rules.php">规&nbsp;&nbsp;则</a></li></ul></div></td></tr></table></td></tr>'
            '<tr><td id="outer" align="center" class="outer"><table class="torrents" cellspacing="0" cellpadding="5" width="100%%"><tr><td class="colhead">类型</td><td class="colhead">标题</td><td class="colhead">评论</td><td class="colhead">存活</td><td class="colhead">大小</td><td class="colhead">种子</td></tr>\n%s</table>'
            '<p align="center"><b>1</b> | <a href="?page=1"><b>2</b></a></p></td></tr></table></body></html>' % "".join(rows))
    page(name, base + "torrents.php", "utf8", html, wanted)


def discuz_digest(name, host):
    base = "http://bbs.%s/" % host
    rows, wanted = [], []
    for k, tid in enumerate(ids(26, 100000, 900000)):
        title = zh_title(6, 12)
        mark = ""
        if k < 2:
            mark = '<img src="static/image/common/pin_1.gif" alt="本版置顶" title="本版置顶" /> '
        elif k % 6 == 3:
            mark = '<img src="static/image/common/digest_1.gif" align="absmiddle" alt="digest" title="精华 1" /> '
        rows.append('<tbody id="%sthread_%d"><tr><th class="common">%s<a href="forum.php?mod=viewthread&amp;tid=%d&amp;extra=page%%3D1" class="s xst">%s</a>'
                    '<img src="static/image/filetype/image_s.gif" alt="attach_img" title="图片附件" align="absmiddle" /></th><td class="by"><cite><a href="home.php?mod=space&amp;uid=%d">会员%d</a></cite><em><span>2024-5-%d</span></em></td></tr></tbody>\n'
                    % ("stick" if k < 2 else "normal", tid, mark, tid, title, tid % 500, tid % 500, R.randint(1, 28)))
        if k >= 2:
            wanted.append((base + "forum.php?mod=viewthread&tid=%d&extra=page%%3D1" % tid, title))
    html = ('<!DOCTYPE html><html><head><meta http-equiv="Content-Type" content="text/html; charset=gbk" /><title>摄影交流 - 示例论坛</title></head><body><div id="toptb"><a href="member.php?mod=register">注册</a></div>'
            '<div id="wp" class="wp"><div id="pt" class="bm cl"><a href="./">示例论坛</a> &rsaquo; <a href="forum.php?mod=forumdisplay&amp;fid=12">摄影交流</a></div>'
            '<ul id="thread_types" class="ttp bm cl"><li class="xw1 a"><a href="forum.php?mod=forumdisplay&amp;fid=12">全部</a></li><li><a href="forum.php?mod=forumdisplay&amp;fid=12&amp;filter=digest&amp;digest=1">精华</a></li></ul>'
            '<div id="threadlist" class="tl bm bmw"><table summary="forum_12" id="threadlisttableid">\n%s</table></div></div></body></html>' % "".join(rows))
    page(name, base + "forum.php?mod=forumdisplay&fid=12", "gbk", html, wanted)


def gbk_portal_home(name, host):
    base = "http://www.%s/" % host
    blocks, wanted = [], []
    heads = []
    for t in ids(12, 500000, 599999):
        title = zh_title(9, 14)
        u = "http://www.%s/a/2024/0512/%d.html" % (host, t)
        heads.append('<li><a href="%s" target="_blank">%s</a><span class="src">示例日报</span><span class="dt">05-12</span></li>' % (u, title))
        wanted.append((u, title))
    side = "".join('<li><a href="http://www.%s/a/2024/0511/%d.html">%s</a></li>' % (host, t, zh_title(5, 7)) for t in ids(8, 400000, 499999))
    pics = "".join('<div class="pic-item"><a href="http://pic.%s/g/%d.html"><img src="x.jpg"><p>%s</p></a></div>' % (host, t, zh_title(3, 5)) for t in ids(6, 1000, 9999))
    chan = "".join('<a href="http://%s.%s/">%s</a>' % (c, host, zh_title(2, 2)) for c in ["news", "auto", "house", "ent", "sports", "edu", "health", "travel"])
    html = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=gb2312"><title>示例门户网</title></head><body><div class="topnav">%s</div>'
            '<div class="w1000"><div class="col-main"><div class="focus">%s</div><div class="yaowen"><h2>要闻</h2><ul class="yw-list">%s</ul></div></div>'
            '<div class="col-side"><div class="box"><h3>24小时排行</h3><ul class="phb">%s</ul></div></div></div>'
            '<div class="foot"><a href="/about/">关于我们</a> | <a href="/ad/">广告服务</a> | <a href="/job/">诚聘英才</a></div></body></html>'
            % (chan, pics, "".join(heads), side))
    page(name, base, "gbk", html, wanted)


def qa_list(name, host):
    base = "https://%s/" % host
    rows, wanted = [], []
    for t in ids(30, 70000000, 79999999):
        title = en_title(6, 12) + "?"
        s = "/questions/%d/%s" % (t, slug(title))
        tags = "".join('<a href="/questions/tagged/%s" class="post-tag">%s</a>' % (w, w) for w in R.sample(["cpp", "qt", "sqlite", "regex", "linux", "gbk"], 3))
        rows.append('<div class="s-post-summary" id="question-summary-%d"><div class="s-post-summary--stats"><div class="s-post-summary--stats-item"><span>%d</span> votes</div>'
                    '<div class="s-post-summary--stats-item"><span>%d</span> answers</div></div><div class="s-post-summary--content"><h3 class="s-post-summary--content-title"><a href="%s" class="s-link">%s</a></h3>'
                    '<div class="s-post-summary--meta"><div class="s-post-summary--meta-tags">%s</div><div class="s-user-card"><a href="/users/%d/u">u%d</a> <time>asked %d mins ago</time></div></div></div></div>\n'
                    % (t, R.randint(-2, 20), R.randint(0, 5), s, title, tags, t % 999, t % 999, R.randint(1, 59)))
        wanted.append((base + s[1:], title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Newest Questions</title></head><body><header class="s-topbar"><a href="/">Example Q&amp;A</a><ol><li><a href="/about">About</a></li><li><a href="/products">Products</a></li></ol></header>'
            '<div id="left-sidebar"><nav><ol class="nav-links"><li><a href="/">Home</a></li><li><a href="/questions">Questions</a></li><li><a href="/tags">Tags</a></li><li><a href="/users">Users</a></li></ol></nav></div>'
            '<div id="mainbar"><h1>Newest Questions</h1><div id="questions" class="flush-left">\n%s</div><div class="s-pagination"><a href="/questions?page=2">2</a><a href="/questions?page=3">3</a><a href="/questions?page=2" rel="next">Next</a></div></div>'
            '<div id="sidebar"><div class="s-sidebarwidget"><ul><li><a href="/questions/111/an-older-hot-question-about-builds">An older hot question about builds</a></li><li><a href="/questions/112/another-hot-question-here">Another hot question here</a></li></ul></div></div></body></html>'
            % "".join(rows))
    page(name, base + "questions", "utf8", html, wanted)


def news_grid_two_shapes(name, host):
    base = "https://www.%s/" % host
    items, wanted = [], []
    for k in range(36):
        title = en_title(6, 12)
        u = "/news/world/%s-%d" % (slug(title), 68000000 - k * 17)
        if k % 6 == 0:
            items.append('<div class="gs-c-promo gs-t-News promo--top"><div class="gs-c-promo-image"><img src="/i/%d.jpg"></div><div class="gs-c-promo-body"><a class="gs-c-promo-heading" href="%s"><h3 class="gs-c-promo-heading__title">%s</h3></a>'
                         '<p class="gs-c-promo-summary">%s</p><time class="date">%dh</time></div></div>\n' % (k, u, title, en_title(12, 20), k + 1))
        else:
            items.append('<div class="gs-c-promo gs-t-News"><div class="gs-c-promo-body"><a class="gs-c-promo-heading" href="%s"><h3 class="gs-c-promo-heading__title">%s</h3></a>'
                         '<time class="date">%dh</time><a class="gs-c-section-link" href="/news/world">World</a></div></div>\n' % (u, title, k + 1))
        wanted.append((base + u[1:], title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>World news</title></head><body><nav class="orb-nav"><ul><li><a href="/">Home</a></li><li><a href="/news">News</a></li><li><a href="/sport">Sport</a></li><li><a href="/weather">Weather</a></li></ul></nav>'
            '<div class="nw-c-nav"><a href="/news/world/africa">Africa</a><a href="/news/world/asia">Asia</a><a href="/news/world/europe">Europe</a><a href="/news/world/americas">Americas</a></div>'
            '<div id="site-container"><div class="gel-layout">\n%s</div></div><div class="nw-c-most-read"><h2>Most read</h2><ol>%s</ol></div></body></html>'
            % ("".join(items), "".join('<li><a href="/news/world/old-%d"><span>%s</span></a></li>' % (i, en_title(5, 8)) for i in range(10))))
    page(name, base + "news/world", "utf8", html, wanted)


def heldout_set_more():
    card_grid_aria("card-grid-aria-utf8", "example-co.com")
    card_blog_more_zh("card-blog-more-utf8", "blog.example-mou.cn")
    aggregator_new_markup("aggregator-divs-utf8", "links.example.org")
    what_we_read("what-we-read-utf8", "reads.example.net")
    corporate_blog("corporate-blog-utf8", "example-corp.com")
    security_releases("security-table-utf8", "project.example.org")
    classifieds_two_shapes("classifieds-two-shapes-gbk", "example-fang.com")
    rolling_two_shapes("rolling-two-shapes-gbk", "example-daily.cn")
    forum_front_page("forum-front-gbk", "bbs.example-club.cn")
    nexus_torrents("nexusphp-utf8", "pt.example.org")
    discuz_digest("discuz-digest-gbk", "example-foto.cn")
    gbk_portal_home("gbk-portal-home", "example-menhu.com")
    qa_list("qa-list-utf8", "qa.example.com")
    news_grid_two_shapes("news-grid-utf8", "example-broadcast.co.uk")


# ------------------------------------------------------------------------------------------------------------
# More pages tuned on: feeds, boards and lists of other engines, written after the held-out pages were scored.

def rss_discuz(name, host):
    base = "http://%s/" % host
    items, wanted = [], []
    for tid in ids(20, 100000, 999999):
        title = zh_title(6, 12)
        u = base + "forum.php?mod=viewthread&amp;tid=%d" % tid
        items.append('<item>\n  <title><![CDATA[%s]]></title>\n  <link>%s</link>\n  <description><![CDATA[<p>%s</p>]]></description>\n'
                     '  <category>灌水区</category>\n  <author>用户%d</author>\n  <pubDate>Sun, 12 May 2024 10:%02d:00 +0000</pubDate>\n</item>\n'
                     % (title, u, zh_title(10, 20), tid % 300, R.randint(0, 59)))
        wanted.append((u, title))
    html = ('<?xml version="1.0" encoding="gbk"?>\n<rss version="2.0">\n  <channel>\n    <title>示例论坛 - 灌水区</title>\n    <link>%sforum.php?mod=forumdisplay&amp;fid=2</link>\n'
            '    <description>Latest 20 threads of 灌水区</description>\n    <generator>Discuz! Board by Comsenz Inc.</generator>\n%s  </channel>\n</rss>\n' % (base, "".join(items)))
    page(name, base + "forum.php?mod=rss&fid=2", "gbk", html, [(u.replace("&amp;", "&"), t) for u, t in wanted])


def atom_blog(name, host):
    base = "https://%s/" % host
    entries, wanted = [], []
    for k in range(15):
        title = en_title(5, 10)
        u = base + "posts/%s/" % slug(title)
        entries.append('<entry><title type="html"><![CDATA[%s]]></title><link href="%s#comments" rel="replies"/><link href="%s" rel="alternate" type="text/html" title="%s"/>'
                       '<published>2024-05-%02dT10:00:00+00:00</published><id>%s</id><content type="html">&lt;p&gt;%s&lt;/p&gt;</content></entry>\n' % (title, u, u, title, 28 - k, u, en_title(10, 20)))
        wanted.append((u, title))
    html = ('<?xml version="1.0" encoding="utf-8"?><feed xmlns="http://www.w3.org/2005/Atom"><generator uri="https://jekyllrb.com/">Jekyll</generator>'
            '<link href="%sfeed.xml" rel="self" type="application/atom+xml"/><link href="%s" rel="alternate" type="text/html"/><title type="html">Field notes</title>\n%s</feed>\n' % (base, base, "".join(entries)))
    page(name, base + "feed.xml", "utf8", html, wanted)


def xenforo(name, host):
    base = "https://%s/" % host
    items, wanted = [], []
    for k, t in enumerate(ids(22, 10000, 99999)):
        title = en_title(5, 10)
        s = "threads/%s.%d/" % (slug(title), t)
        sticky = k < 2
        items.append('<div class="structItem structItem--thread%s js-inlineModContainer" data-author="u%d"><div class="structItem-cell structItem-cell--icon"><a href="/members/u%d.%d/" class="avatar avatar--s"><img src="/a/%d.jpg" alt="u%d"></a></div>'
                     '<div class="structItem-cell structItem-cell--main"><ul class="structItem-statuses">%s</ul><div class="structItem-title"><a href="/%s" class="" data-tp-primary="on">%s</a></div>'
                     '<div class="structItem-minor"><ul class="structItem-parts"><li><a href="/members/u%d.%d/" class="username">u%d</a></li><li class="structItem-startDate"><a href="/%s" rel="nofollow"><time class="u-dt">May %d, 2024</time></a></li></ul></div></div>'
                     '<div class="structItem-cell structItem-cell--meta"><dl class="pairs pairs--justified"><dt>Replies</dt><dd>%d</dd></dl></div></div>\n'
                     % (" is-sticky" if sticky else "", t % 50, t % 50, t % 50, t % 50, t % 50, '<li><i class="structItem-status structItem-status--sticky" title="Sticky"></i></li>' if sticky else "",
                        s, title, t % 50, t % 50, t % 50, s, R.randint(1, 28), R.randint(0, 90)))
        if not sticky:
            wanted.append((base + s, title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>General chat | Example Forums</title></head><body><div class="p-nav"><ul class="p-nav-list"><li><a href="/">Home</a></li><li><a href="/forums/">Forums</a></li><li><a href="/whats-new/">What\'s new</a></li><li><a href="/members/">Members</a></li></ul></div>'
            '<div class="p-breadcrumbs"><a href="/forums/">Forums</a> <a href="/forums/#general.1">General</a></div><div class="block-container"><div class="structItemContainer"><div class="structItemContainer-group js-threadList">\n%s</div></div></div>'
            '<div class="pageNav"><a href="/forums/general.2/page-2" class="pageNav-jump--next">Next</a></div></body></html>' % "".join(items))
    page(name, base + "forums/general.2/", "utf8", html, wanted)


def flarum(name, host):
    base = "https://%s/" % host
    lis, wanted = [], []
    for t in ids(20, 100, 9999):
        title = en_title(4, 9)
        s = "d/%d-%s" % (t, slug(title))
        lis.append('<li><a href="%s%s">%s</a></li>\n' % (base, s, title))
        wanted.append((base + s, title))
    html = ('<!doctype html><html><head><meta charset="utf-8"><title>Example Community</title><link rel="canonical" href="%s"></head><body><div id="app" class="App"><div class="App-content"><div class="container">'
            '<noscript><ul><li><a href="%st/general">General</a></li></ul></noscript><h2>All Discussions</h2><ul>\n%s</ul><a href="%s?page=2">Next Page &raquo;</a></div></div></div>'
            '<script src="%sassets/forum.js"></script><script>flarum.core.app.load({"resources":[]});</script></body></html>' % (base, base, "".join(lis), base, base))
    page(name, base, "utf8", html, wanted)


def v2ex_like(name, host):
    base = "https://%s/" % host
    cells, wanted = [], []
    for t in ids(30, 1000000, 1099999):
        title = zh_title(6, 14)
        cells.append('<div class="cell item"><table cellpadding="0" cellspacing="0" border="0" width="100%%"><tr><td width="48" valign="top" align="center"><a href="/member/u%d"><img src="/avatar/%d.png" class="avatar" border="0" align="default" alt="u%d" /></a></td>'
                     '<td width="auto" valign="middle"><span class="item_title"><a href="/t/%d#reply%d" class="topic-link" id="topic-link-%d">%s</a></span><div class="sep5"></div>'
                     '<span class="topic_info"><a class="node" href="/go/share">分享</a> &nbsp;•&nbsp; <strong><a href="/member/u%d">u%d</a></strong> &nbsp;•&nbsp; <span title="2024-05-12 10:00:00">%d 分钟前</span></span></td>'
                     '<td width="70" align="right" valign="middle"><a href="/t/%d#reply%d" class="count_livid">%d</a></td></tr></table></div>\n'
                     % (t % 99, t % 99, t % 99, t, t % 40, t, title, t % 99, t % 99, R.randint(1, 59), t, t % 40, t % 40))
        wanted.append((base + "t/%d#reply%d" % (t, t % 40), title))
    html = ('<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8"><title>示例社区</title></head><body><div id="Top"><div class="content"><a href="/" name="top" title="way to explore">首页</a> <a href="/notes" class="top">记事本</a> <a href="/t" class="top">时间轴</a> <a href="/settings" class="top">设置</a></div></div>'
            '<div id="Wrapper"><div class="content"><div id="Rightbar"><div class="box"><div class="cell"><span class="fade">今日热议主题</span></div><div class="cell"><a href="/t/999001">%s</a></div><div class="cell"><a href="/t/999002">%s</a></div></div></div>'
            '<div id="Main"><div class="box"><div class="cell" id="Tabs"><a href="/?tab=tech" class="tab">技术</a><a href="/?tab=creative" class="tab">创意</a><a href="/?tab=play" class="tab">好玩</a><a href="/?tab=all" class="tab_current">全部</a></div>\n%s'
            '<div class="inner"><a href="/recent">更多新主题</a></div></div></div></div></div></body></html>' % (zh_title(6, 9), zh_title(6, 9), "".join(cells)))
    page(name, base + "?tab=all", "utf8", html, wanted)


def releases_page(name, host):
    base = "https://%s/" % host
    secs, wanted = [], []
    for k in range(10):
        v = "v2.%d.%d" % (9 - k // 3, 5 - k % 3)
        title = "Release %s: %s" % (v, en_title(3, 6).lower())
        u = "/example/tool/releases/tag/%s" % v
        secs.append('<section aria-labelledby="h-%d"><div class="release"><div class="release-header"><h2 class="h2"><a href="%s" class="Link--primary">%s</a></h2>'
                    '<relative-time datetime="2024-05-%02dT10:00:00Z">May %d</relative-time></div><div class="markdown-body"><ul><li>%s</li><li>%s</li></ul></div>'
                    '<details><summary>Assets</summary><ul><li><a href="/example/tool/releases/download/%s/tool-linux.tar.gz">tool-linux.tar.gz</a></li><li><a href="/example/tool/archive/refs/tags/%s.zip">Source code (zip)</a></li></ul></details></div></section>\n'
                    % (k, u, title, 28 - k, 28 - k, en_title(6, 10), en_title(6, 10), v, v))
        wanted.append((base + u[1:], title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Releases · example/tool</title></head><body><header class="AppHeader"><nav aria-label="Global"><ul><li><a href="/features">Product</a></li><li><a href="/solutions">Solutions</a></li><li><a href="/pricing">Pricing</a></li><li><a href="/login">Sign in</a></li></ul></nav></header>'
            '<nav class="UnderlineNav" aria-label="Repository"><a href="/example/tool">Code</a><a href="/example/tool/issues">Issues</a><a href="/example/tool/pulls">Pull requests</a><a href="/example/tool/actions">Actions</a></nav>'
            '<main><div id="release-list">\n%s</div><div class="paginate-container"><a href="?page=2" rel="next">Next</a></div></main><footer><ul><li><a href="/site/terms">Terms</a></li><li><a href="/site/privacy">Privacy</a></li></ul></footer></body></html>' % "".join(secs))
    page(name, base + "example/tool/releases", "utf8", html, wanted)


def cnblogs_like(name, host):
    base = "https://%s/" % host
    posts, wanted = [], []
    for pid in ids(10, 17000000, 17999999):
        title = zh_title(6, 12)
        u = "https://%s/someone/p/%d.html" % (host, pid)
        posts.append('<div class="day"><div class="dayTitle"><a href="https://%s/someone/archive/2024/05/12">2024年5月12日</a></div><div class="postTitle"><a class="postTitle2 vertical-middle" href="%s"><span>%s</span></a></div>'
                     '<div class="postCon"><div class="c_b_p_desc">摘要：%s<a href="%s" class="c_b_p_desc_readmore">阅读全文</a></div></div><div class="postDesc">posted @ 2024-05-12 10:00 某人 阅读(%d) 评论(%d) <a href="https://i.%s/EditPosts.aspx?postid=%d" rel="nofollow">编辑</a></div></div>\n'
                     % (host, u, title, zh_title(15, 25), u, R.randint(10, 999), R.randint(0, 20), host, pid))
        wanted.append((u, title))
    html = ('<!DOCTYPE html><html lang="zh-cn"><head><meta charset="utf-8"><title>某人 - 博客园</title></head><body><div id="header"><div id="blogTitle"><h1><a id="Header1_HeaderTitle" class="headermaintitle" href="https://%s/someone/">某人的技术笔记</a></h1></div>'
            '<div id="navigator"><ul id="navList"><li><a id="blog_nav_sitehome" class="menu" href="https://%s/">博客园</a></li><li><a class="menu" href="https://%s/someone/">首页</a></li><li><a class="menu" href="https://i.%s/EditPosts.aspx?opt=1">新随笔</a></li><li><a class="menu" href="https://msg.%s/send/someone">联系</a></li></ul></div></div>'
            '<div id="main"><div id="mainContent"><div class="forFlow">\n%s</div></div><div id="sideBar"><div id="sidebar_recentposts"><h3>最新随笔</h3><ul><li><a href="https://%s/someone/p/1.html">%s</a></li><li><a href="https://%s/someone/p/2.html">%s</a></li></ul></div></div></div></body></html>'
            % (host, host, host, host, host, "".join(posts), host, zh_title(5, 8), host, zh_title(5, 8)))
    page(name, base + "someone/", "utf8", html, wanted)


def deals_gbk(name, host):
    base = "https://www.%s/" % host
    lis, wanted = [], []
    for t in ids(20, 80000000, 89999999):
        title = zh_title(5, 10)
        u = "https://www.%s/p/%d/" % (host, t)
        lis.append('<li class="feed-row-wide"><div class="z-feed-img"><a href="%s" target="_blank"><img src="//y.%s/%d.jpg" alt="%s"></a></div><div class="z-feed-content"><h5 class="feed-block-title"><a href="%s" target="_blank">%s</a><a href="%s" class="z-highlight" target="_blank">%d元包邮</a></h5>'
                   '<div class="feed-block-descripe">%s</div><div class="z-feed-foot"><span class="feed-block-extras">%d分钟前<span>京东</span></span><a class="z-btn-buy" href="https://go.%s/link/%d" rel="nofollow">直达链接</a></div></div></li>\n'
                   % (u, host, t, title, u, title, u, R.randint(9, 999), zh_title(10, 20), R.randint(1, 59), host, t))
        wanted.append((u, title))
    html = ('<!DOCTYPE html><html><head><meta charset="gbk"><title>好价_示例值得买</title></head><body><div class="nav-wrap"><ul><li><a href="/">首页</a></li><li><a href="/youhui/">好价</a></li><li><a href="/haitao/">海淘</a></li><li><a href="/faxian/">发现</a></li></ul></div>'
            '<div class="main"><ul id="feed-main-list" class="feed-list-hits">\n%s</ul></div><div class="aside"><h3>热门</h3><ul><li><a href="https://www.%s/p/70000001/">%s</a></li></ul></div></body></html>' % ("".join(lis), host, zh_title(5, 8)))
    page(name, base + "youhui/", "gbk", html, wanted)


def school_notices_gbk(name, host):
    base = "http://www.%s/" % host
    rows, wanted = [], []
    for k in range(20):
        doc = 3000 - k * 11
        title = zh_title(8, 16)
        rows.append('<tr><td width="20"><img src="/images/dot.gif"></td><td height="26"><a href="/info/1012/%d.htm" target="_blank" title="%s">%s</a></td><td width="80" class="timestyle">2024/05/%02d</td></tr>\n'
                    % (doc, title, title, 28 - k))
        wanted.append((base + "info/1012/%d.htm" % doc, title))
    html = ('<HTML><HEAD><META http-equiv="Content-Type" content="text/html; charset=GBK"><TITLE>通知公告-示例大学</TITLE></HEAD><BODY><table width="1000" align="center"><tr><td><div class="menu"><a href="/index.htm">学校首页</a><a href="/xxgk.htm">学校概况</a><a href="/jgsz.htm">机构设置</a><a href="/jxky.htm">教学科研</a></div></td></tr></table>'
            '<table width="1000" align="center"><tr><td width="220" valign="top"><div class="leftnav"><a href="/tzgg.htm">通知公告</a><br><a href="/xxyw.htm">学校要闻</a><br><a href="/mtjj.htm">媒体聚焦</a></div></td>'
            '<td valign="top"><table width="100%%" class="winstyle1012">\n%s</table><div class="pb_sys_common"><span class="p_pages"><a href="tzgg/2.htm">下页</a></span></div></td></tr></table>'
            '<div class="foot">版权所有 示例大学</div></BODY></HTML>' % "".join(rows))
    page(name, base + "tzgg.htm", "gbk", html, wanted)


def disclosure_table(name, host):
    base = "http://www.%s/" % host
    rows, wanted = [], []
    for k in range(30):
        code = R.randint(600000, 603999)
        title = "%s关于%s的公告" % (zh_title(2, 3), zh_title(3, 6))
        u = "/disclosure/listedinfo/announcement/c/2024-05-%02d/%d_2024%04d.pdf" % (12 - k // 10, code, 9000 - k)
        rows.append('<tr><td>%d</td><td><a href="/company/%d">%s</a></td><td><a href="%s" target="_blank">%s</a></td><td>2024-05-%02d</td></tr>\n' % (code, code, zh_title(2, 2), u, title, 12 - k // 10))
        wanted.append((base + u[1:], title))
    html = ('<html><head><meta charset="gbk"><title>上市公司公告</title></head><body><div class="header"><ul class="menu"><li><a href="/">首页</a></li><li><a href="/disclosure/">披露</a></li><li><a href="/market/">市场数据</a></li><li><a href="/rules/">规则</a></li></ul></div>'
            '<div class="table-wrap"><table class="table search_"><thead><tr><th>代码</th><th>简称</th><th>公告标题</th><th>日期</th></tr></thead><tbody>\n%s</tbody></table></div></body></html>' % "".join(rows))
    page(name, base + "disclosure/listedinfo/announcement/", "gbk", html, wanted)


def substack_archive(name, host):
    base = "https://%s/" % host
    items, wanted = [], []
    for k in range(12):
        title = en_title(4, 9)
        u = base + "p/" + slug(title)
        items.append('<div class="post-preview portable-archive-post"><div class="post-preview-content"><a class="post-preview-title newsletter" href="%s">%s</a><a class="post-preview-description" href="%s">%s</a>'
                     '<div class="post-meta"><time datetime="2024-05-%02d">May %d</time><a class="post-comments" href="%s/comments">%d</a></div></div></div>\n' % (u, title, u, en_title(10, 18), 28 - k, 28 - k, u, R.randint(0, 50)))
        wanted.append((u, title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Archive - The Letter</title><link rel="alternate" type="application/rss+xml" href="%sfeed"></head><body><div class="topbar"><a href="%s">The Letter</a><a href="%sabout">About</a><a href="%sarchive">Archive</a><a href="%ssubscribe">Subscribe</a></div>'
            '<div class="portable-archive"><div class="portable-archive-list">\n%s</div></div><div class="footer"><a href="%stos">Terms</a></div></body></html>' % (base, base, base, base, base, "".join(items), base))
    page(name, base + "archive", "utf8", html, wanted)


def lobsters_like(name, host):
    base = "https://%s/" % host
    lis, wanted = [], []
    hosts = ["example-a.org", "b.example.net", "example-c.io", "www.example-d.com", "example-e.dev", "f.example.org"]
    for k, t in enumerate(ids(25, 100000, 999999)):
        title = en_title(5, 10)
        site = hosts[k % len(hosts)]
        url = "https://%s/%s" % (site, slug(title))
        lis.append('<li id="story_%x" class="story"><div class="story_liner h-entry"><div class="voters"><a class="upvoter" href="/login"></a><div class="score">%d</div></div><div class="details"><span role="heading" aria-level="1" class="link h-cite u-repost-of">'
                   '<a class="u-url" href="%s" rel="ugc noreferrer">%s</a></span><span class="tags"><a class="tag tag_programming" href="/t/programming">programming</a></span> <a class="domain" href="/domains/%s">%s</a>'
                   '<div class="byline"><a href="/~u%d">u%d</a> <span title="2024-05-12">%d hours ago</span> | <span class="comments_label"><a role="heading" aria-level="2" href="/s/%x">%d comments</a></span></div></div></div></li>\n'
                   % (t, R.randint(1, 90), url, title, site, site, t % 80, t % 80, R.randint(1, 20), t, R.randint(0, 60)))
        wanted.append((url, title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Example Lobby</title></head><body><header id="nav"><a id="logo" href="/">Lobby</a><a href="/active">Active</a><a href="/recent">Recent</a><a href="/comments">Comments</a><a href="/search">Search</a></header>'
            '<div id="inside"><ol class="stories list">\n%s</ol><div class="morelink"><a href="/page/2">Page 2 &gt;&gt;</a></div></div><footer><a href="/about">About</a><a href="/tags">Tags</a><a href="/filters">Filters</a></footer></body></html>' % "".join(lis))
    page(name, base, "utf8", html, wanted)


def bookmarks_list(name, host):
    base = "https://%s/" % host
    dts, wanted = [], []
    for k in range(14):
        title = en_title(5, 9)
        url = "https://%s/%s" % (["example-alpha.org", "docs.example-beta.io", "example-gamma.net", "www.example-delta.com", "example-eps.dev"][k % 5], slug(title))
        dts.append('<DT><A HREF="%s" ADD_DATE="17155%05d">%s</A>\n<DD>%s\n' % (url, k, title, en_title(6, 12)))
        wanted.append((url, title))
    html = ('<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">\n<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n<p><a href="/">home</a> <a href="/about">about</a> <a href="/feed">feed</a></p>\n<DL><p>\n%s</DL><p>\n' % "".join(dts))
    page(name, base + "bookmarks.html", "utf8", html, wanted)


def medium_cards(name, host):
    base = "https://%s/" % host
    arts, wanted = [], []
    for k in range(10):
        title = en_title(6, 11)
        u = "/@writer/%s-%x" % (slug(title), 0xabc000 + k * 97)
        arts.append('<article><div class="card"><a href="/@writer" class="author">Writer</a><a href="%s" class="card-link"><div class="card-text"><h2 class="card-title">%s</h2><h3 class="card-sub">%s</h3></div>'
                    '<div class="card-img"><img src="/i/%d.png"></div></a><div class="card-meta"><span>%d min read</span><span>May %d</span></div></div></article>\n' % (u, title, en_title(8, 14), k, R.randint(3, 12), 28 - k))
        wanted.append((base + u[1:], title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Writer – Example Pub</title></head><body><nav class="top"><a href="/">Example Pub</a><a href="/about">Our story</a><a href="/membership">Membership</a><a href="/write">Write</a><a href="/signin">Sign in</a></nav>'
            '<main><div class="stream">\n%s</div></main></body></html>' % "".join(arts))
    page(name, base + "@writer", "utf8", html, wanted)


def discuz_mobile_gbk(name, host):
    base = "http://%s/" % host
    lis, wanted = [], []
    for k, tid in enumerate(ids(20, 100000, 999999)):
        title = zh_title(6, 12)
        mark = '<span class="icon_top">置顶</span>' if k == 0 else ('<span class="icon_digest">精华</span>' if k % 5 == 2 else "")
        lis.append('<li><a href="forum.php?mod=viewthread&amp;tid=%d&amp;extra=page%%3D1&amp;mobile=2">%s%s<span class="by">用户%d</span></a></li>\n' % (tid, mark, title, tid % 99))
        if k > 0:
            wanted.append((base + "forum.php?mod=viewthread&tid=%d&extra=page%%3D1&mobile=2" % tid, title))
    html = ('<!DOCTYPE html><html><head><meta charset="gbk"><meta name="viewport" content="width=device-width"><title>灌水区 - 手机版</title></head><body><div class="header"><a href="forum.php?forumlist=1&amp;mobile=2" class="icon_back">返回</a><h2>灌水区</h2></div>'
            '<div class="threadlist"><ul>\n%s</ul></div><div class="page"><a href="forum.php?mod=forumdisplay&amp;fid=2&amp;page=2&amp;mobile=2">下一页</a></div><div class="footer"><a href="forum.php?mobile=1">标准版</a> | <a href="forum.php?mobile=no">电脑版</a></div></body></html>' % "".join(lis))
    page(name, base + "forum.php?mod=forumdisplay&fid=2&mobile=2", "gbk", html, wanted)

def county_portal_gbk(name, host):
    base = "http://www.%s/" % host
    lis, wanted = [], []
    for k in range(15):
        doc = 8000 - k * 13
        title = zh_title(8, 15)
        lis.append('<li><a href="/art/2024/5/%d/art_1229_%d.html" target="_blank" title="%s">%s</a><span class="bt-data-time">[2024-05-%02d]</span></li>' % (28 - k, doc, title, title, 28 - k))
        wanted.append((base + "art/2024/5/%d/art_1229_%d.html" % (28 - k, doc), title))
    links = "".join('<option value="http://www.%s.gov.cn/">%s</option>' % (w, zh_title(2, 3)) for w in ["a", "b", "c"])
    html = ('<html><head><meta charset="gb2312"><title>政务动态</title></head><body><div class="top"><a href="/">首页</a> <a href="/col/col1.html">政务公开</a> <a href="/col/col2.html">政务服务</a> <a href="/col/col3.html">政民互动</a></div>'
            '<div class="lm-nav"><ul><li><a href="/col/col1229/">政务动态</a></li><li><a href="/col/col1230/">部门动态</a></li><li><a href="/col/col1231/">乡镇动态</a></li></ul></div>'
            '<div class="default_pgContainer"><ul class="list-ul">%s</ul></div><div class="bottom"><select>%s</select>主办：示例县人民政府</div></body></html>' % ("".join(lis), links))
    page(name, base + "col/col1229/index.html", "gbk", html, wanted)


def dl_news_utf8(name, host):
    base = "https://%s/" % host
    dls, wanted = [], []
    for t in ids(18, 200000, 299999):
        title = zh_title(8, 14)
        dls.append('<dl class="news-item"><dt><a href="/news/%d.shtml">%s</a></dt><dd class="summary">%s</dd><dd class="src">来源：示例网 <time>2024-05-12</time></dd></dl>\n' % (t, title, zh_title(12, 20)))
        wanted.append((base + "news/%d.shtml" % t, title))
    html = ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>科技</title></head><body><div class="nav"><a href="/">首页</a><a href="/tech/">科技</a><a href="/auto/">汽车</a><a href="/game/">游戏</a></div>'
            '<div class="content">\n%s</div><div class="pages"><a href="/tech/2.shtml">下一页</a></div></body></html>' % "".join(dls))
    page(name, base + "tech/", "utf8", html, wanted)


def phpwind_gbk(name, host):
    base = "http://%s/" % host
    trs, wanted = [], []
    for k, tid in enumerate(ids(25, 10000, 99999)):
        title = zh_title(6, 12)
        head = '<img src="images/pwicon/headtopic_3.gif" alt="置顶帖标志" align="absmiddle"> ' if k < 3 else ""
        trs.append('<tr class="tr3 t_one"><td class="icon"><a href="read.php?tid=%d" target="_blank"><img src="images/thread/topicnew.gif"></a></td><td class="subject" id="td_%d">%s<a href="read.php?tid=%d" id="a_ajax_%d" class="subject_t f14">%s</a></td>'
                   '<td class="author"><a href="u.php?uid=%d" class="_cardshow">会员%d</a><p>2024-05-%02d</p></td><td class="num"><em>%d</em>/%d</td></tr>\n' % (tid, tid, head, tid, tid, title, tid % 77, tid % 77, R.randint(1, 28), R.randint(0, 50), R.randint(50, 999)))
        if k >= 3:
            wanted.append((base + "read.php?tid=%d" % tid, title))
    html = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=gbk"><title>综合讨论区 - 示例论坛 - powered by phpwind</title></head><body><div id="head"><ul class="nav"><li><a href="index.php">论坛首页</a></li><li><a href="search.php">搜索</a></li><li><a href="faq.php">帮助</a></li></ul></div>'
            '<div id="breadCrumb"><a href="index.php">示例论坛</a> &raquo; <a href="thread.php?fid=2">综合讨论区</a></div><div class="t z"><table width="100%%" id="ajaxtable"><tbody style="table-layout:fixed;">\n%s</tbody></table></div>'
            '<div class="pages"><a href="thread.php?fid=2&amp;page=2">下一页</a></div></body></html>' % "".join(trs))
    page(name, base + "thread.php?fid=2", "gbk", html, wanted)


def tuning_set_more():
    rss_discuz("rss-discuz-gbk", "bbs.example-rss.cn")
    atom_blog("atom-blog-utf8", "notes.example-field.org")
    xenforo("xenforo-utf8", "forums.example-xf.com")
    flarum("flarum-noscript-utf8", "discuss.example-fl.org")
    v2ex_like("topics-cells-utf8", "example-v.com")
    releases_page("releases-utf8", "code.example-git.com")
    cnblogs_like("blog-readmore-utf8", "blogs.example-cn.com")
    deals_gbk("deals-gbk", "example-zhi.com")
    school_notices_gbk("school-notices-gbk", "example-univ.edu.cn")
    disclosure_table("disclosure-table-gbk", "example-sse.com.cn")
    substack_archive("newsletter-archive-utf8", "letter.example-stack.com")
    lobsters_like("lobby-aggregator-utf8", "lobby.example.org")
    bookmarks_list("bookmarks-utf8", "marks.example.net")
    medium_cards("pub-cards-utf8", "pub.example-med.com")
    discuz_mobile_gbk("discuz-mobile-gbk", "bbs.example-m.cn")
    county_portal_gbk("county-portal-gbk", "example-xian.gov.cn")
    dl_news_utf8("dl-news-utf8", "tech.example-site.com")
    phpwind_gbk("phpwind-gbk", "bbs.example-pw.cn")


def titles(address, html):
    """The title a reader sees for each address the page links to: the longest text of its links, markup
    taken out and character references left as written; a text cut short with dots stands for the link's
    title attribute that it begins, and a link around a whole card has its heading for the title."""
    import html as markup
    import re
    from urllib.parse import urljoin
    found = {}
    for m in re.finditer(r'<a\s[^>]*?href\s*=\s*(?:"([^"]*)"|\'([^\']*)\'|([^\s>]+))[^>]*>(.*?)</a>', html, re.S | re.I):
        href = m.group(1) if m.group(1) is not None else m.group(2) if m.group(2) is not None else m.group(3)
        inner = m.group(4)
        # A link around a whole card: its heading, or the part its class calls the title, is the title.
        part = re.search(r"<(h[1-6])[^>]*>(.*?)</\1>", inner, re.S) or \
            re.search(r'<(\w+)[^>]*class="[^"]*title[^"]*"[^>]*>(.*?)</\1>', inner, re.S)
        if part:
            inner = part.group(2)
        # A badge before the title is not part of it.
        inner = re.sub(r'<span class="(?:tag|badge|label)">.*?</span>', "", inner)
        text = re.sub(r"<[^>]*>", "", inner).strip()
        whole = re.search(r'\stitle="([^"]*)"', m.group(0)[:m.start(4) - m.start(0)])
        cut = text.rstrip(".\u2026")
        if whole and cut != text and whole.group(1).startswith(cut):
            text = whole.group(1)
        url = urljoin(address, markup.unescape(href))
        if len(text) > len(found.get(url, "")):
            found[url] = text
    return found


def write(folder):
    import os
    os.makedirs(folder, exist_ok=True)
    for name, (address, encoding, html, wanted) in PAGES.items():
        with open(os.path.join(folder, name + ".html"), "wb") as f:
            f.write(html.encode("gbk" if encoding == "gbk" else "utf-8"))
        shown = titles(address, html)
        with open(os.path.join(folder, name + ".expect"), "w", encoding="utf-8") as f:
            f.write("address %s\nencoding %s\n" % (address, encoding))
            for url in wanted:
                # A page that names its titles itself: the title a reader reads, where the markup alone
                # would not tell (a card titled only by its aria-label, a title link beside a "more" link).
                url, title = url if isinstance(url, tuple) else (url, shown.get(url, ""))
                f.write("%s\t%s\n" % (url, title))


if __name__ == "__main__":
    which = sys.argv[1] if len(sys.argv) > 1 else "tuning"
    if which == "tuning":
        tuning_set()
        write("tuning")
    elif which == "heldout":
        heldout_set()
        write("heldout")
