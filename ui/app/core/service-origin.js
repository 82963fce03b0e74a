// The service's own web origin, where the pages it serves to browsers live
// (the same address the native side uses when no base URL is configured).
export const SERVICE_WEB_ORIGIN = 'https://app.brindlefox.com';
