// Pictures the simulated add-in hands out: a PNG of "the selected shape", and a
// slide as a .pptx package with a PNG rendering of it.
import { PNG } from 'pngjs';
import { strToU8, zipSync } from 'fflate';

type Rgba = [number, number, number, number];

function hex(c: string): Rgba {
  const h = /^#?([0-9a-f]{6})$/i.exec(c.trim())?.[1] ?? '0052d9';
  return [parseInt(h.slice(0, 2), 16), parseInt(h.slice(2, 4), 16), parseInt(h.slice(4, 6), 16), 255];
}

function canvas(w: number, h: number, bg: Rgba): PNG {
  const png = new PNG({ width: w, height: h });
  for (let i = 0; i < w * h; i++) png.data.set(bg, i * 4);
  return png;
}

function ellipse(png: PNG, cx: number, cy: number, rx: number, ry: number, c: Rgba): void {
  for (let y = Math.max(0, Math.floor(cy - ry)); y < Math.min(png.height, cy + ry); y++) {
    for (let x = Math.max(0, Math.floor(cx - rx)); x < Math.min(png.width, cx + rx); x++) {
      if (((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1) png.data.set(c, (y * png.width + x) * 4);
    }
  }
}

function rect(png: PNG, x0: number, y0: number, w: number, h: number, c: Rgba): void {
  for (let y = Math.max(0, y0); y < Math.min(png.height, y0 + h); y++) {
    for (let x = Math.max(0, x0); x < Math.min(png.width, x0 + w); x++) png.data.set(c, (y * png.width + x) * 4);
  }
}

/** A 240 x 180 picture of a shape on a transparent ground, in the given colours. */
export function shapePng(colours: string[]): Buffer {
  const [a, b, c] = [colours[0] ?? '#0052D9', colours[1] ?? '#F74C43', colours[2] ?? '#00A870'].map(hex);
  const png = canvas(240, 180, [0, 0, 0, 0]);
  ellipse(png, 90, 90, 70, 70, a);
  rect(png, 130, 40, 90, 90, b);
  ellipse(png, 150, 120, 35, 35, c);
  return PNG.sync.write(png);
}

/** A 960 x 540 picture of a slide using the theme colours. */
export function slidePng(colours: string[]): Buffer {
  const cs = (colours.length ? colours : ['#0052D9', '#F74C43', '#00A870', '#ED7B2F']).map(hex);
  const png = canvas(960, 540, [255, 255, 255, 255]);
  rect(png, 0, 0, 960, 70, cs[0]);
  cs.slice(1, 5).forEach((c, i) => ellipse(png, 180 + i * 200, 300, 80, 80, c));
  return PNG.sync.write(png);
}

/** A small .pptx package holding one slide whose picture is the given PNG. */
export function slidePptx(png: Buffer): Uint8Array {
  const x = (s: string) => strToU8('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' + s);
  const R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const P = 'http://schemas.openxmlformats.org/presentationml/2006/main';
  const A = 'http://schemas.openxmlformats.org/drawingml/2006/main';
  return zipSync({
    '[Content_Types].xml': x(
      '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>' +
        '<Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/>' +
        '<Override PartName="/ppt/slides/slide1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/></Types>',
    ),
    '_rels/.rels': x(
      `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${R}/officeDocument" Target="ppt/presentation.xml"/></Relationships>`,
    ),
    'ppt/presentation.xml': x(
      `<p:presentation xmlns:p="${P}" xmlns:r="${R}"><p:sldIdLst><p:sldId id="256" r:id="rId1"/></p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/><p:notesSz cx="6858000" cy="9144000"/></p:presentation>`,
    ),
    'ppt/_rels/presentation.xml.rels': x(
      `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${R}/slide" Target="slides/slide1.xml"/></Relationships>`,
    ),
    'ppt/slides/slide1.xml': x(
      `<p:sld xmlns:p="${P}" xmlns:a="${A}" xmlns:r="${R}"><p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>` +
        '<p:pic><p:nvPicPr><p:cNvPr id="2" name="Slide picture"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr><p:blipFill><a:blip r:embed="rId1"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>' +
        '<p:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="12192000" cy="6858000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic></p:spTree></p:cSld></p:sld>',
    ),
    'ppt/slides/_rels/slide1.xml.rels': x(
      `<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="${R}/image" Target="../media/image1.png"/></Relationships>`,
    ),
    'ppt/media/image1.png': new Uint8Array(png),
  });
}
