// The seeded AUTO series of the demo's 16 libraries in a page, for the page's benchmarks: a tab
// of the page opened from its file with the demo in it, and a function that runs the series
// there once more each time it is called (the answers typed as the page waits for them).
import {pathToFileURL} from 'node:url';

const answers = ['16', 'Y', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', ''];

export async function openDemoSeries(browser, pagePath) {
  const tab = await browser.context.newPage();
  await tab.goto(pathToFileURL(pagePath).href);
  await tab.evaluate(async () => {
    await krsx.ready;
    await krsx.clearFiles();
    await krsx.demo(1);
  });
  const series = () => tab.evaluate(async (answers) => {
    const ended = krsx.start('KRSXMAK', ['--seed', '7']);
    for (const answer of answers) {
      const waits = await krsx.waiting();
      if (waits === 'ended') break;
      krsx.type(waits === 'line' ? answer + '\n' : '\n');
    }
    if (await ended !== 0) throw new Error('the AUTO run failed: ' + krsx.lastMessage);
  }, answers);
  return {tab, series};
}
