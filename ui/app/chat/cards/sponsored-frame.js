// The document of a framed sponsored card, built by the page: the card's
// body as one link, in the palette of the page's theme, with a small
// script that reports its height to the page (the frame runs scripts in
// an opaque origin: it can reach neither the page nor the bridge).
import { escapeHtml, safeHref } from '../../core/text.js';

export const AD_FONT_URL = 'https://fonts.googleapis.com/css2?family=Instrument+Sans:wght@400..700&display=swap';

export const AD_PALETTES = {
  light: { head: '#5a5a5a', brand: '#111', title: '#111', text: '#3d3d3d', ctaBg: '#111', ctaBorder: '#111', ctaText: '#fff', ctaHover: '#333' },
  dark: { head: '#a0a0a0', brand: '#e5e5e5', title: '#f5f5f5', text: '#c8c8c8', ctaBg: '#1f1f1f', ctaBorder: '#333', ctaText: '#e5e5e5', ctaHover: '#2a2a2a' },
};

// The card's body: favicon and brand, title, text and the call to action
// (the frame has no icon font: its arrow is a character).
export function adBodyMarkup(ad, arrow = '<i class="bi bi-arrow-up-right"></i>') {
  const favicon = typeof ad.favicon === 'string' && ad.favicon
    ? `<img class="qc-ad-favicon" src="${escapeHtml(ad.favicon)}" width="20" height="20" alt="" onerror="this.style.display='none'">`
    : '';
  return `<div class="qc-ad-head">${favicon}<span class="qc-ad-brand">${escapeHtml(ad.brandName)}</span></div>`
    + (ad.title ? `<div class="qc-ad-title">${escapeHtml(ad.title)}</div>` : '')
    + (ad.adText ? `<div class="qc-ad-text">${escapeHtml(ad.adText)}</div>` : '')
    + `<span class="qc-ad-cta">${escapeHtml(ad.cta || 'Learn more')} ${arrow}</span>`;
}

function frameStyle(c) {
  return `html,body{margin:0;padding:0;overflow:hidden;background:transparent}
body{font-family:"Instrument Sans",system-ui,sans-serif;font-size:15.2px;line-height:1.4}
.qc-ad-body-link{display:block;color:inherit;text-decoration:none;padding:2px 0 0}
.qc-ad-head{display:flex;align-items:center;gap:8px;color:${c.head};font-size:.85em}
.qc-ad-favicon{width:20px;height:20px;border-radius:4px}
.qc-ad-brand{color:${c.brand};font-weight:600}
.qc-ad-title{color:${c.title};font-weight:650;margin-top:6px}
.qc-ad-text{color:${c.text};margin-top:4px}
.qc-ad-cta{display:inline-block;margin-top:10px;padding:5px 12px;border-radius:8px;background:${c.ctaBg};border:1px solid ${c.ctaBorder};color:${c.ctaText};font-weight:600;font-size:.9em}
.qc-ad-body-link:hover .qc-ad-cta{background:${c.ctaHover}}`;
}

// The height report: at once, on load, on resize, when the fonts are
// ready, on any size or content change, and 50, 300 and 1000 ms after start.
function heightScript(id) {
  const idText = JSON.stringify(String(id)).replace(/</g, '\\u003c');
  return `(function(){var id=${idText};function h(){var b=document.body;if(!b)return;`
    + 'parent.postMessage({t:"qc-ad-height",id:id,h:Math.ceil(b.scrollHeight)+2},"*");}'
    + 'h();addEventListener("load",h);addEventListener("resize",h);'
    + 'if(document.fonts&&document.fonts.ready)document.fonts.ready.then(h);'
    + 'if(window.ResizeObserver)new ResizeObserver(h).observe(document.body);'
    + 'if(window.MutationObserver)new MutationObserver(h).observe(document.body,{subtree:true,childList:true,characterData:true});'
    + '[50,300,1000].forEach(function(t){setTimeout(h,t);});})();';
}

export function adFrameDocument(ad, light) {
  const palette = light ? AD_PALETTES.light : AD_PALETTES.dark;
  return '<!doctype html><html><head><meta charset="utf-8">'
    + `<link rel="stylesheet" href="${AD_FONT_URL}"><style>${frameStyle(palette)}</style></head><body>`
    + `<a class="qc-ad-body-link" href="${escapeHtml(safeHref(ad.clickUrl))}" target="_blank" rel="noopener nofollow sponsored">${adBodyMarkup(ad, '<span aria-hidden="true">↗</span>')}</a>`
    + `<script>${heightScript(ad.impUrl)}</script></body></html>`;
}

// Whether the page shows a light theme (a palette of its own, the light
// mode, or the system's light scheme under "auto").
export function pageIsLight(root = document.documentElement) {
  const scheme = root.style.getPropertyValue('color-scheme').trim();
  if (scheme === 'light' || scheme === 'dark') return scheme === 'light';
  const mode = (root.getAttribute('data-theme') || '').toLowerCase();
  if (mode === 'light' || mode === 'dark') return mode === 'light';
  return Boolean(window.matchMedia?.('(prefers-color-scheme: light)').matches);
}
