// Finds the offers of a result page: for each, the product's title, its address and the text
// of its current price. Runs in a world of its own, so the page neither sees nor changes it.
// Called as a function of one argument: { title: "css", price: "css" } (both optional) for the
// shops whose pages need to be told where title and price stand. Returns a JSON array of
// { t: title, h: address, p: price text, a: price from an attribute, i: position }.
(function (selectors) {
    'use strict';
    // The watch stays with the page for as long as it lives. Made here, outside the reader, it
    // keeps nothing of a reading alive: a function made inside the reader would keep all of
    // the reader's functions, and what they hold, with it.
    if (!window.__tendroOfferWatch && document.body) {
        window.__tendroOfferWatch = new MutationObserver(function () { window.__tendroOffersStale = true; });
        window.__tendroOfferWatch.observe(document.body, { childList: true, subtree: true });
    }
    window.__tendroOffersStale = false;
    return readOffers(selectors);

    function readOffers(selectors) {
        var SIGN = '(?:¥|￥|RMB|CNY|US\\$|USD|\\$|€|EUR)';
        var AMOUNT = '(?:\\d{1,3}(?:,\\d{3})+|\\d+)(?:\\.\\d{1,2})?';
        var ONE = SIGN + '?\\s*' + AMOUNT + '\\s*(?:元|RMB|CNY|USD|EUR|€)?';
        var PRICE = new RegExp('^(?:[\\u4e00-\\u9fff]{1,6}[:：]?)?\\s*' + ONE + '(?:\\s*[-~—–至到]\\s*' + ONE
                               + ')?\\s*(?:起)?$');
        var HAS_SIGN = /[¥￥$€元]|RMB|CNY|USD|EUR/;
        // A class that names an old price: a part of it such as "del" in "p-del", or the whole of
        // it with "price" ("old-price", "oldPrice", "price_del"). One test on the class attribute:
        // splitting it would allocate for every box of every card.
        var OLD_CLASS = new RegExp('(?:^|[\\s_-])(?:old|orig|origin|original|market|strike|del|was|yuanjia|before)(?=$|[\\s_-])'
                                   + '|(?:^|\\s)[-_]*(?:(?:old|orig|origin|original|market|del|list)[-_]*price'
                                   + '|price[-_]*(?:old|orig|origin|del))[-_]*(?=$|\\s)', 'i');
        var SKIP_TAGS = { SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEMPLATE: 1, TEXTAREA: 1, SELECT: 1, OPTION: 1 };
        var ATTRS = ['data-price', 'data-sale-price', 'data-saleprice', 'data-current-price', 'data-final-price'];
        // Amounts that are not what the offer costs: coupons, savings, fees, deposits.
        var NOT_PRICE = /^(券|优惠券|领券|满减|满|减|立减|省|运费|邮费|定金|订金|返|返现|积分|销量|月销)/;
        var HIDING = Object.keys(SKIP_TAGS).join(',') + ',[hidden]';
        // A box with more characters than this that are not spaces is too long for a price.
        // (Normalizing joins some characters into one, but never into one a price is written with.)
        var LONGEST_PRICE = 40;
        // Made once: the walk tests every text of the page, and a literal in a loop is a new object each time.
        var DIGIT = /[\d\uff10-\uff19]/;
        var HIDDEN_STYLE = /display\s*:\s*none|visibility\s*:\s*hidden/i;
        var NOT_TITLE = /^(加入购物车|加入购物袋|立即购买|购买|收藏|对比|找相似|更多|详情|查看详情|进入店铺|下一页|上一页)$/;

        // Most texts are already in shape; testing first spares a copy of each.
        var UNEVEN_SPACE = /^\s|\s$|\s\s|[^\S ]/;

        function normalize(text) {
            text = text.normalize('NFKC');
            return UNEVEN_SPACE.test(text) ? text.replace(/\s+/g, ' ').trim() : text;
        }

        function classSaysOld(el) {
            return typeof el.className === 'string' && OLD_CLASS.test(el.className);
        }

        // An old price: struck through by its tag, its class or its style, or hidden. A class far
        // up the page ("old-browser" on the body) says nothing about one price: `byClass` is false there.
        function isOld(el, byClass) {
            if (el.tagName === 'DEL' || el.tagName === 'S' || el.tagName === 'STRIKE'
                || (byClass !== false && classSaysOld(el)))
                return true;
            var style = window.getComputedStyle(el);
            return (style.textDecorationLine || style.textDecoration || '').indexOf('line-through') >= 0
                || style.display === 'none' || style.visibility === 'hidden';
        }

        // The boxes far above a price are the same for every price of the page: each is asked once.
        var oldAbove = new Map();

        function oldFrom(el) {
            if (!el)
                return false;
            var known = oldAbove.get(el);
            if (known === undefined) {
                known = isOld(el, false) || oldFrom(el.parentElement);
                oldAbove.set(el, known);
            }
            return known;
        }

        // Whether a price is struck through or hidden by itself or a box around it, up to `top`
        // (the whole page when null).
        function isOldWithin(el, top) {
            var depth = 0;
            for (var e = el; e && e !== top; e = e.parentElement, depth++) {
                if (!top && depth >= 3)
                    return oldFrom(e);
                if (isOld(e, depth < 3))
                    return true;
            }
            return top ? isOld(top, depth < 3) : false;
        }

        function isSpace(c) {
            return c === 32 || (c >= 9 && c <= 13) || c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a)
                || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff;
        }

        function denseLength(text) {
            var n = 0;
            for (var i = 0; i < text.length; i++) {
                if (!isSpace(text.charCodeAt(i)))
                    n++;
            }
            return n;
        }

        // The text of an element without its struck-through or hidden parts; an empty box adds
        // nothing, so its style is not asked for. Reading stops past 200 characters, and with
        // `count` also once more than count.left characters that are not spaces have been read.
        function currentText(el, skip, count) {
            var out = '';
            for (var n = el.firstChild; n; n = n.nextSibling) {
                if (n.nodeType === 3) {
                    out += n.nodeValue;
                    if (count)
                        count.left -= denseLength(n.nodeValue);
                } else if (n.nodeType === 1 && n.firstChild && !SKIP_TAGS[n.tagName] && !(skip && skip.has(n))
                           && !isOld(n)) {
                    out += currentText(n, skip, count);
                }
                if (out.length > 200 || (count && count.left < 0))
                    break;
            }
            return out;
        }

        // Scripts, styles and boxes hidden by their own attributes hold no offer: those inside
        // `root`, in page order. The engine finds them; only the styled ones are looked at here.
        function hiddenBoxes(root) {
            var boxes = root.querySelectorAll(HIDING + ',[style]');
            var hidden = [];
            for (var i = 0; i < boxes.length; i++) {
                var box = boxes[i];
                if (box.matches(HIDING) || HIDDEN_STYLE.test(box.getAttribute('style')))
                    hidden.push(box);
            }
            return hidden;
        }

        function lastNodeIn(box) {
            var last = box;
            while (last.lastChild)
                last = last.lastChild;
            return last;
        }

        function looksLikePrice(el, text) {
            if (!PRICE.test(text) || NOT_PRICE.test(text))
                return false;
            if (HAS_SIGN.test(text))
                return true;
            // A bare number counts only where the page calls it a price.
            return /price|jiage/i.test(typeof el.className === 'string' ? el.className : '');
        }

        // --- the price elements of the page, outermost first
        function findPrices(root) {
            var found = [];
            var chosen = new Set();
            // Each node handed to this world costs the engine a wrapper and each text a string, and a
            // call into a filter of ours for every node costs more still: the engine walks the text
            // alone, and steps over a hidden box whole once it has met the box's first text.
            var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
            var hidden = hiddenBoxes(root);
            var h = 0;

            // The hidden box `node` is in, if any; the boxes the walk has passed are let go.
            function hiddenBoxAround(node) {
                for (; h < hidden.length; h++) {
                    var where = hidden[h].compareDocumentPosition(node);
                    if (where & Node.DOCUMENT_POSITION_CONTAINED_BY)
                        return hidden[h];
                    if (!(where & Node.DOCUMENT_POSITION_FOLLOWING))
                        return null;
                }
                return null;
            }

            // The digits of one box ask for the text of the same boxes around them: each is read once.
            var texts = new Map();
            for (var node = walker.nextNode(); node; node = walker.nextNode()) {
                var box = hiddenBoxAround(node);
                if (box) {
                    walker.currentNode = lastNodeIn(box);
                    continue;
                }
                if (!DIGIT.test(node.nodeValue))
                    continue;
                var best = null;
                var el = node.parentElement;
                for (var k = 0; k < 4 && el && el !== document.body; k++, el = el.parentElement) {
                    var text = texts.get(el);
                    if (text === undefined) {
                        // A box too long for a price is known to be without reading it all.
                        var count = { left: LONGEST_PRICE };
                        text = currentText(el, null, count);
                        if (count.left >= 0)
                            text = normalize(text);
                        texts.set(el, text);
                    }
                    if (text.length > LONGEST_PRICE)
                        break;
                    if (looksLikePrice(el, text))
                        best = el;
                }
                if (best && !chosen.has(best) && !isOldWithin(best, null)) {
                    chosen.add(best);
                    var said = texts.get(best);
                    // A bare number is vouched for by the page's own name for it.
                    found.push({ el: best, text: said, attr: !HAS_SIGN.test(said) });
                }
            }
            var attributed = root.querySelectorAll(ATTRS.map(function (a) { return '[' + a + ']'; }).join(',')
                                                   + ',[itemprop="price"]');
            for (var i = 0; i < attributed.length; i++) {
                var a = attributed[i];
                if (chosen.has(a))
                    continue;
                var value = null;
                for (var j = 0; j < ATTRS.length && value === null; j++)
                    value = a.getAttribute(ATTRS[j]);
                if (value === null)
                    value = a.getAttribute('content');
                if (value === null || !/\d/.test(value))
                    continue;
                chosen.add(a);
                found.push({ el: a, text: normalize(value), attr: true });
            }
            // An element inside another price is part of it (the parts of a range), and a price an
            // element states in an attribute is the one meant for its whole box.
            found = found.filter(function (p) {
                for (var e = p.el.parentElement; e; e = e.parentElement) {
                    if (chosen.has(e))
                        return false;
                }
                return true;
            });
            found.sort(function (x, y) {
                return x.el === y.el ? 0 : (x.el.compareDocumentPosition(y.el) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1);
            });
            return found;
        }

        function titleOf(anchor, skip) {
            var title = normalize(anchor.getAttribute('title') || '');
            if (title.length < 2) {
                // A link that is a whole card holds the title in one of its blocks.
                var blocks = anchor.querySelectorAll('div,p,h1,h2,h3,h4,h5,h6,li,dd,dt');
                for (var i = 0; i < blocks.length; i++) {
                    if (skip.has(blocks[i]) || blocks[i].querySelector('div,p,h1,h2,h3,h4,h5,h6,li,dd,dt'))
                        continue;
                    var text = normalize(currentText(blocks[i], skip));
                    if (text.length > title.length && !PRICE.test(text))
                        title = text;
                }
            }
            if (title.length < 2)
                title = normalize(currentText(anchor, skip));
            if (title.length < 2) {
                var img = anchor.querySelector('img[alt]');
                title = img ? normalize(img.getAttribute('alt')) : '';
            }
            return title;
        }

        function usableLink(anchor) {
            var href = anchor.getAttribute('href') || '';
            return href && href.charAt(0) !== '#' && !/^\s*javascript:/i.test(href);
        }

        // The product link of a card: the link with the longest title that is not a price or a button.
        function productLink(card, skip) {
            var anchors = Array.prototype.slice.call(card.querySelectorAll('a[href]'));
            var around = card.closest ? card.closest('a[href]') : null;
            if (around)
                anchors.unshift(around);
            var best = null, bestTitle = '';
            anchors.forEach(function (a) {
                if (!usableLink(a))
                    return;
                var title = titleOf(a, skip);
                if (title.length < 2 || title.length <= bestTitle.length || PRICE.test(title) || NOT_TITLE.test(title)
                    || /^\d+$/.test(title))
                    return;
                best = a;
                bestTitle = title;
            });
            return best ? { anchor: best, title: bestTitle } : null;
        }

        function contains(el, prices) {
            var n = 0;
            for (var i = 0; i < prices.length; i++) {
                if (el.contains(prices[i].el))
                    n++;
            }
            return n;
        }

        function guess() {
            var prices = findPrices(document.body);
            var skip = new Set(prices.map(function (p) { return p.el; }));
            var cards = [];
            var byCard = new Map();
            prices.forEach(function (price) {
                var el = price.el;
                for (var k = 0; k < 10 && el && el !== document.body; k++, el = el.parentElement) {
                    // Past the card: the box holds the prices of other offers.
                    if (contains(el, prices) > 2)
                        return;
                    var link = productLink(el, skip);
                    if (link) {
                        if (!byCard.has(el)) {
                            byCard.set(el, true);
                            cards.push({ card: el, link: link, price: price });
                        }
                        return;
                    }
                }
            });
            return cards;
        }

        function bySelectors() {
            var titles = Array.prototype.slice.call(document.querySelectorAll(selectors.title));
            var cards = [];
            titles.forEach(function (t) {
                var el = t;
                for (var k = 0; k < 8 && el && el !== document.body; k++, el = el.parentElement) {
                    var candidates = Array.prototype.filter.call(el.querySelectorAll(selectors.price), function (p) {
                        return !isOldWithin(p, el);
                    });
                    if (!candidates.length)
                        continue;
                    if (titles.filter(function (other) { return el.contains(other); }).length > 1)
                        return;
                    var anchor = t.closest('a[href]') || t.querySelector('a[href]') || el.querySelector('a[href]');
                    var p = candidates[0];
                    var text = normalize(currentText(p));
                    if (!text)
                        text = normalize(p.getAttribute('data-price') || p.getAttribute('content') || '');
                    // The shop's own selector vouches for a bare number.
                    var attr = !HAS_SIGN.test(text);
                    cards.push({ card: el, link: { anchor: anchor, title: normalize(t.getAttribute('title') || currentText(t)) },
                                 price: { el: p, text: text, attr: attr } });
                    return;
                }
            });
            return cards;
        }

        var cards = null;
        if (selectors && selectors.title && selectors.price) {
            try {
                cards = bySelectors();
            } catch (e) {
                cards = null; // a selector the engine cannot read: guess instead
            }
        }
        if (!cards)
            cards = guess();

        window.__tendroOfferCards = cards.map(function (c) { return c.card; });
        return JSON.stringify(cards.map(function (c, i) {
            return { t: c.link.title, h: c.link.anchor ? c.link.anchor.href : '', p: c.price.text, a: c.price.attr, i: i };
        }));
    }
})
