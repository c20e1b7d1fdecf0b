// The globals the page's scripts share, for the type check of tests/web/tsconfig.json: the
// module's factory (emscripten's), the page's interface (krsx.js) and the zip maker (zip.js).
// Each part adds its own interface to krsx (krsx.editor, krsx.pageFiles).
declare var krsx: any;
declare var krsxZip: { make(files: { [name: string]: Uint8Array }): Blob; crc32(bytes: Uint8Array): number };
interface Window {
  krsx: any;
  krsxZip: typeof krsxZip;
  createKrsxModule(options: object): Promise<any>;
}
