// The panel's style sheet, added once as <style id="pg-desktop-styles">.
import css from './pages.css?inline';
import { injectStyle } from '../core/style-block.js';

export const injectPagesStyles = () => injectStyle('pg-desktop-styles', css);
