// The companion service Ombrelis as this build was configured (VONE_OMBRELIS_SITE_HOST and
// VONE_OMBRELIS_API_HOST): the same hosts the page's security policy lets it reach.
/* global __VONE_OMBRELIS_SITE_HOST__, __VONE_OMBRELIS_API_HOST__ */
const SITE_HOST = typeof __VONE_OMBRELIS_SITE_HOST__ === "string" ? __VONE_OMBRELIS_SITE_HOST__ : "www.ombrelis.example";
const API_HOST = typeof __VONE_OMBRELIS_API_HOST__ === "string" ? __VONE_OMBRELIS_API_HOST__ : "api.ombrelis.example";

const COMPANION = Object.freeze({
  name: "Ombrelis",
  siteUrl: `https://${SITE_HOST}`,
  modelsPageUrl: `https://${SITE_HOST}/modeles`,
  catalogueUrl: `https://${API_HOST}/api/velmarix-models.json`,
});

export { COMPANION };
