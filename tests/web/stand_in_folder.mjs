// A stand-in for the browser's folder access (showDirectoryPicker), which a headless browser
// cannot show: a folder of the given files in the page's memory (window.standInFolder, name ->
// bytes) that the page reads, writes and deletes in as it would a folder of the disk, and what it
// holds read back.

// Installs the folder in the page with files (name -> Buffer).
export async function installFolder(page, files, name = 'series') {
  const given =
      Object.fromEntries(Object.entries(files).map(([file, bytes]) => [file, Array.from(bytes)]));
  await page.evaluate(({given, name}) => {
    const folder =
        new Map(Object.entries(given).map(([file, bytes]) => [file, new Uint8Array(bytes)]));
    window.standInFolder = folder;
    window.standInWrites = [];
    window.showDirectoryPicker = async () => ({
      name,
      kind: 'directory',
      async *
          values() {
            for (const file of [...folder.keys()])
              yield {kind: 'file', name: file, getFile: async () => new Blob([folder.get(file)])};
          },
      async getFileHandle(file) {
        return {
          async createWritable() {
            const parts = [];
            return {
              write: async (bytes) => parts.push(bytes),
              close: async () => {
                folder.set(file, new Uint8Array(await new Blob(parts).arrayBuffer()));
                window.standInWrites.push(file);
              },
            };
          },
        };
      },
      async removeEntry(file) {
        folder.delete(file);
      },
    });
  }, {given, name});
}

// What the folder holds now: name -> Buffer.
export async function folderNow(page) {
  const held = await page.evaluate(
      () => Object.fromEntries(
          [...window.standInFolder].map(([name, bytes]) => [name, Array.from(bytes)])));
  return Object.fromEntries(
      Object.entries(held).map(([name, bytes]) => [name, Buffer.from(bytes)]));
}

// The page's files now: name -> Buffer.
export async function pageFiles(page) {
  const held = await page.evaluate(
      async () => Object.fromEntries(
          Object.entries(await krsx.files()).map(([name, bytes]) => [name, Array.from(bytes)])));
  return Object.fromEntries(
      Object.entries(held).map(([name, bytes]) => [name, Buffer.from(bytes)]));
}

// A run with answers typed as a user types them; its exit status.
export function typedRun(page, program, answers, args = []) {
  return page.evaluate(async ({program, answers, args}) => {
    const ended = krsx.start(program, args);
    for (const answer of answers) {
      const waits = await krsx.waiting();
      if (waits === 'ended') break;
      krsx.type(waits === 'line' ? answer + '\n' : (answer === '' ? '\n' : answer[0]));
    }
    if (await krsx.waiting() !== 'ended') krsx.interrupt();
    return ended;
  }, {program, answers, args});
}
