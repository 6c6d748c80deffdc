// A reader in a real browser: searches the catalogue, opens a record, logs in, reserves the
// book and finds the reservation on 我的图书馆; then the desk (tushu-admin lend) refuses the
// reserved copy to another reader and lends it to the reader who reserved it. The reader
// reviews the book with a script in the text, which shows as text; the web administrator
// logs in with the first password, is warned of it, posts an announcement and changes the
// password; the reader finds the announcement on the home page. Screenshots of every page at
// a phone's and a desk screen's width go to the output folder.
//
//   node reader_flow.mjs --admin PATH --web PATH --out DIR [--engine sqlite|pg]
//
// On pg the library is made on the server that TUSHU_TEST_PG names ("host=… port=… user=… dbname=…").
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, a, i, all) => (a.startsWith('--') ? [...pairs, [a.slice(2), all[i + 1]]] : pairs), []));
const admin = args.admin;
const web = args.web;
const out = args.out;
const pgConnection = args.engine === 'pg' ? process.env.TUSHU_TEST_PG : '';
if (args.engine === 'pg' && !pgConnection) throw new Error('TUSHU_TEST_PG is not set');
fs.mkdirSync(out, { recursive: true });

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
}

function runAdmin(home, argv, input = '', env = {}) {
  const r = spawnSync(admin, ['--home', home, ...argv], {
    input, encoding: 'utf8', env: { ...process.env, QT_QPA_PLATFORM: 'offscreen', ...env }, timeout: 60000,
  });
  return { code: r.status, out: r.stdout, err: r.stderr };
}

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => { const p = s.address().port; s.close(() => resolve(p)); });
  });
}

async function waitForServer(url, child) {
  for (let i = 0; i < 200; i++) {
    if (child.exitCode !== null) throw new Error(`tushu-web stopped with ${child.exitCode}`);
    try { if ((await fetch(url)).ok) return; } catch { /* not up yet */ }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('tushu-web did not answer');
}

let dropDatabase = () => {};

// A library with two readers and a few books, made through the admin command.
function makeLibrary() {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'tushu-browser-'));
  let r;
  if (pgConnection) {
    const pg = Object.fromEntries(pgConnection.split(/\s+/).map((kv) => kv.split('=')));
    const database = `tushu_browser_${process.pid}`;
    const psql = (sql) => spawnSync('psql', ['-h', pg.host, '-p', pg.port, '-U', pg.user, '-d', pg.dbname, '-c', sql]);
    psql(`drop database if exists ${database}`);
    psql(`create database ${database}`);
    dropDatabase = () => psql(`drop database if exists ${database} with (force)`);
    r = runAdmin(home, ['init', '--server', `${pg.host}:${pg.port}`, '--database', database, '--user', pg.user,
      '--operator', '管理员'], 'pw\n', { PGPASSWORD: 'x' });
  } else {
    r = runAdmin(home, ['init', '--operator', '管理员'], 'pw\n');
  }
  if (r.code !== 0) throw new Error(`init: ${r.err}`);
  const readers = path.join(home, 'readers.csv');
  fs.writeFileSync(readers, '读者编号,读者姓名,读者类型,读者状态\nR001,张三,普通读者,正常\nR002,李四,普通读者,正常\n');
  const books = path.join(home, 'books.csv');
  fs.writeFileSync(books, '书籍编号,书籍名称,作者信息,出版社名,标准ISBN,中图分类\n'
    + 'B001,红楼梦,曹雪芹,人民文学出版社,9787020002207,I242.4\n'
    + 'B002,西游记,吴承恩,人民文学出版社,9787020008728,I242.4\n'
    + 'B003,<script>alert(1)</script>三国演义,罗贯中,人民文学出版社,9787020008735,I242.4\n');
  for (const [file, table] of [[readers, 'readers'], [books, 'books']]) {
    r = runAdmin(home, ['import-sheet', file, '--table', table, '--operator', '管理员'], 'pw\n');
    if (r.code !== 0) throw new Error(`import ${table}: ${r.err}${r.out}`);
  }
  r = runAdmin(home, ['reader-password', 'R001'], '', { TUSHU_PASSWORD: 'du-zhe-1' });
  if (r.code !== 0) throw new Error(`reader-password: ${r.err}`);
  return home;
}

async function shoot(page, name) {
  for (const width of [390, 1280]) {
    await page.setViewport({ width, height: width === 390 ? 844 : 900 });
    await page.screenshot({ path: path.join(out, `${name}-${width}.png`), fullPage: true });
    // Nothing may stick out sideways on a phone.
    if (width === 390) {
      const wide = await page.evaluate(() => document.documentElement.scrollWidth);
      check(wide <= 390, `${name}: fits 390 pixels (${wide})`);
    }
  }
}

const home = makeLibrary();
const port = await freePort();
const base = `http://127.0.0.1:${port}`;
const server = spawn(web, ['--home', home, '--listen', `127.0.0.1:${port}`], { stdio: ['ignore', 'inherit', 'inherit'] });
let browser;
try {
  await waitForServer(`${base}/`, server);
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  const page = await browser.newPage();
  const problems = [];
  // A status page the test asks for (a refused log-in, the browser's own favicon request) is no
  // fault; markup or a style the page's policy blocks is.
  page.on('console', (m) => { if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('dialog', async (d) => { problems.push(`dialog: ${d.message()}`); await d.dismiss(); });

  // Search from the front page.
  await page.goto(`${base}/`);
  await shoot(page, 'home');
  await page.type('form[action="/search"] input[name="q"]', '红楼');
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
  check(page.url().startsWith(`${base}/search?`), 'the search box leads to /search');
  const hits = await page.$$eval('a[href^="/book/"]', (as) => as.map((a) => [a.getAttribute('href'), a.textContent]));
  check(hits.some(([, t]) => t.includes('红楼梦')), 'the search finds 红楼梦');
  await shoot(page, 'search');
  const bookHref = hits.find(([, t]) => t.includes('红楼梦'))[0];

  // A title with markup stays text.
  await page.goto(`${base}/search?q=${encodeURIComponent('三国')}`);
  const scriptTitle = await page.$$eval('a[href^="/book/"]', (as) => as.map((a) => a.textContent).join('|'));
  check(scriptTitle.includes('<script>alert(1)</script>'), 'a title with a script tag shows as text');

  // The record, before logging in.
  await page.goto(`${base}${bookHref}`);
  let text = await page.evaluate(() => document.body.innerText);
  check(text.includes('红楼梦') && text.includes('曹雪芹') && text.includes('在馆'), 'the record shows title, author and 在馆');
  await shoot(page, 'book');

  // Log in.
  await page.goto(`${base}/login`);
  await shoot(page, 'login');
  await page.type('input[name="reader"]', 'R001');
  await page.type('input[name="password"]', 'wrong');
  await Promise.all([page.waitForNavigation(), page.$eval('input[name="password"]', (i) => i.form.requestSubmit())]);
  text = await page.evaluate(() => document.body.innerText);
  check(text.includes('读者编号或密码错误！'), 'a wrong password is refused');
  await page.goto(`${base}/login`);
  await page.type('input[name="reader"]', 'R001');
  await page.type('input[name="password"]', 'du-zhe-1');
  await Promise.all([page.waitForNavigation(), page.$eval('input[name="password"]', (i) => i.form.requestSubmit())]);
  const cookies = await page.cookies();
  const session = cookies.find((c) => c.name === 'tushu_session');
  check(session && session.httpOnly && session.sameSite === 'Strict', 'the session cookie is HttpOnly and SameSite=Strict');

  // Reserve from the record.
  await page.goto(`${base}${bookHref}`);
  const reserve = await page.$('form[action$="/reserve"] button, form[action$="/reserve"] input[type="submit"]');
  check(reserve !== null, 'the record offers a reservation');
  await Promise.all([page.waitForNavigation(), reserve.click()]);
  await page.goto(`${base}/my`);
  text = await page.evaluate(() => document.body.innerText);
  check(text.includes('我的图书馆') && text.includes('红楼梦'), '我的图书馆 lists the reservation');
  await shoot(page, 'my');
  await page.goto(`${base}${bookHref}`);
  text = await page.evaluate(() => document.body.innerText);
  check(text.includes('已被预定'), 'the record shows 已被预定');

  // The desk: another reader is refused, the reader who reserved it gets it.
  let r = runAdmin(home, ['lend', '管理员', 'R002', 'B001'], '', { TUSHU_PASSWORD: 'pw' });
  check(r.code !== 0 && r.err.includes('此书已经被R001号读者预定！'), `the desk refuses the reserved copy to R002 (${r.err.trim()})`);
  r = runAdmin(home, ['lend', '管理员', 'R001', 'B001'], '', { TUSHU_PASSWORD: 'pw' });
  check(r.code === 0, `the desk lends it to R001 (${r.err.trim()})`);
  await page.goto(`${base}/my`);
  text = await page.evaluate(() => document.body.innerText);
  check(text.includes('红楼梦') && text.includes('应还'), '我的图书馆 lists the loan with its due date');
  await shoot(page, 'my-loan');

  // A review with a script in it shows as text; nothing of it runs.
  await page.goto(`${base}${bookHref}`);
  await page.type('#review-title', '<b>好书</b>');
  await page.type('#review-text', '<script>window.pwned = 1; alert("评论")</script>值得一读\n\n第二段 https://example.org/书');
  await Promise.all([page.waitForNavigation(), page.$eval('#review-text', (t) => t.form.requestSubmit())]);
  text = await page.evaluate(() => document.body.innerText);
  check(text.includes('<script>window.pwned = 1; alert("评论")</script>值得一读') && text.includes('<b>好书</b>'),
    'a review with a script tag shows as text');
  const reviewsText = await page.$eval('#reviews', (s) => s.innerText);
  check(reviewsText.includes('张*') && !reviewsText.includes('张三'), 'the review shows the reader as 张*');
  check(await page.evaluate(() => window.pwned === undefined && document.querySelectorAll('.review script').length === 0),
    'no script of the review runs');
  const reviewLink = await page.$eval('.review-text a', (a) => [a.getAttribute('href'), a.rel]).catch(() => null);
  check(reviewLink && reviewLink[0] === 'https://example.org/书' && reviewLink[1] === 'nofollow noopener',
    'an address in a review is a nofollow link');
  await shoot(page, 'book-review');

  // The web administrator: the first password still works and the page says to change it;
  // he posts an announcement, which the reader then finds on the home page.
  await page.goto(`${base}/admin`);
  await shoot(page, 'admin-login');
  await page.type('input[name="name"]', '超级用户');
  await page.type('input[name="password"]', '36036');
  await Promise.all([page.waitForNavigation(), page.$eval('input[name="password"]', (i) => i.form.requestSubmit())]);
  text = await page.evaluate(() => document.body.innerText);
  check(text.includes('网站管理') && text.includes('仍在使用初始密码'), 'the admin page warns of the first password');
  check(text.includes('好书') && text.includes('R001'), 'the admin page lists the review');
  await shoot(page, 'admin');
  await page.goto(`${base}/admin/article/notices`);
  await page.type('#title', '元旦闭馆通知');
  await page.type('#text', '一月一日闭馆一天。\n\n详见 https://example.org/notice');
  await Promise.all([page.waitForNavigation(), page.$eval('#text', (t) => t.form.requestSubmit())]);
  await page.goto(`${base}/admin/password`);
  await page.type('#old', '36036');
  await page.type('#new', 'xin-mi-ma-2');
  await page.type('#confirm', 'xin-mi-ma-2');
  await Promise.all([page.waitForNavigation(), page.$eval('#confirm', (t) => t.form.requestSubmit())]);
  text = await page.evaluate(() => document.body.innerText);
  check(text.includes('密码已修改。') && !text.includes('仍在使用初始密码'), 'the warning goes with the new password');
  const adminLogout = await page.$('form[action="/admin/logout"] button');
  await Promise.all([page.waitForNavigation(), adminLogout.click()]);
  await page.goto(`${base}/`);
  text = await page.evaluate(() => document.body.innerText);
  check(text.includes('元旦闭馆通知'), 'the reader sees the announcement on the home page');
  await shoot(page, 'home-notice');
  await Promise.all([page.waitForNavigation(), page.click('a.notice-title')]);
  text = await page.evaluate(() => document.body.innerText);
  check(text.includes('一月一日闭馆一天。') && text.includes('阅读 1 次'), 'the announcement opens and counts the view');
  await shoot(page, 'notice');

  // Log out ends the session.
  const logout = await page.$('form[action="/logout"] button, form[action="/logout"] input[type="submit"]');
  check(logout !== null, 'the page offers 退出');
  if (logout) {
    await Promise.all([page.waitForNavigation(), logout.click()]);
    const res = await page.goto(`${base}/my`);
    check(res.url().includes('/login') || res.status() === 403, '/my after log-out asks to log in');
  }
  check(problems.length === 0, `no script errors or blocked resources (${problems.join('; ')})`);
} catch (e) {
  console.log(`FAIL ${e.stack || e}`);
  failures++;
} finally {
  if (browser) await browser.close();
  server.kill('SIGTERM');
  await new Promise((r) => server.once('exit', r).once('error', r) && setTimeout(r, 3000));
  dropDatabase();
  fs.rmSync(home, { recursive: true, force: true });
}
console.log(failures === 0 ? 'browser test passed' : `browser test: ${failures} failure(s)`);
process.exit(failures === 0 ? 0 : 1);
