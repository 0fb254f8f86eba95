// modtext.js: a module's own name bytes as text for the page. The trackers
// wrote names in the PC's code page 437, so bytes above 0x7f are read in it;
// control bytes show as their control pictures, never acting on the page.
const CP437 = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐'
  + '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

// s holds one character per byte (U+0000..U+00FF), as the converter module
// writes them; keepLines leaves line ends as they are (a song message).
export function modtext(s, keepLines = false) {
  let out = '';
  for (const ch of s ?? '') {
    const c = ch.charCodeAt(0);
    if (c >= 0x80 && c <= 0xff) out += CP437[c - 0x80];
    else if (c === 10 && keepLines) out += '\n';
    else if (c < 32) out += String.fromCharCode(0x2400 + c);
    else if (c === 127) out += '\u2421';
    else out += ch;
  }
  return out;
}
