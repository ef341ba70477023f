// The studio's tools: id, name in the options bar, hint, key in studio mode and pointer.

const TOOLS = Object.freeze([
  ["selRect", "▭ Sél. Rectangle", "Glissez pour sélectionner un rectangle", "R"],
  ["selEllipse", "◯ Sél. Ellipse", "Glissez pour sélectionner une ellipse", ""],
  ["lasso", "〰 Lasso libre", "Tracez à main levée la sélection", "L"],
  ["polyLasso", "⬠ Lasso polygonal", "Cliquez les sommets, double-clic pour fermer", ""],
  ["wand", "🪄 Baguette magique", "Sélectionne une zone (Alt+Clic = détourer)", "W"],
  ["selColor", "🎯 Sél. par couleur", "Sélectionne les pixels de couleur similaire", ""],
  ["move", "✥ Déplacer", "Glissez le calque actif", "V", "grab"],
  ["brush", "🖌️ Pinceau", "Peignez sur le calque ou son masque", "B"],
  ["pencil", "✏️ Crayon dur", "Dessinez au pixel près", "N"],
  ["airbrush", "💨 Aérographe", "Pulvérisation douce", ""],
  ["eraser", "🧽 Gomme", "Efface sur le calque actif", "E"],
  ["spotHeal", "🩹✨ Correcteur localisé", "Cliquez sur une tache ou défaut", "J"],
  ["clone", "🩹 Tampon (Alt+Clic)", "Alt+Clic source puis peignez", "S"],
  ["liquify", "🌊 Fluidité (Liquify)", "Glissez pour pousser et modeler les pixels", ""],
  ["sponge", "🧽🎨 Éponge", "Glissez pour saturer (Alt+Glisser = désaturer)", ""],
  ["smudge", "👆 Doigt", "Étalez les pixels sous le curseur", ""],
  ["dodge", "☀️ Éclaircir", "Éclaircissez localement", ""],
  ["burn", "🌑 Assombrir", "Assombrissez localement", ""],
  ["blur", "💧 Flou localisé", "Floutez la zone peinte", ""],
  ["bucket", "🪣 Pot de peinture", "Remplit la zone de couleur FG", "G", "cell"],
  ["gradient", "🌈 Dégradé FG → BG", "Glissez pour tracer un dégradé", ""],
  ["picker", "💉 Pipette", "Prélevez une couleur sur l’image", "I", "copy"],
  ["text", "𝐓 Texte", "Ajoutez un titre avec effet", "T", "text"],
  ["rect", "▢ Rectangle", "Tracez un rectangle", ""],
  ["circle", "◎ Cercle", "Tracez un cercle", ""],
  ["arrow", "➜ Flèche", "Tracez une flèche", ""],
  ["crop", "✂️ Recadrer", "Définissez le cadre à garder", "C"],
].map(([id, name, hint, key, cursor]) => Object.freeze({ id, name, hint, key, cursor: cursor ?? "crosshair" })));

/** The tool a key chooses in studio mode (X swaps colours and is handled apart). */
function toolForKey(key) {
  const upper = String(key).toUpperCase();
  return TOOLS.find((t) => t.key && t.key === upper)?.id ?? null;
}

// Tools whose strokes go to the layer's mask while it is being edited.
const MASKABLE_TOOLS = Object.freeze(["brush", "pencil", "airbrush", "eraser", "bucket", "gradient"]);

export { MASKABLE_TOOLS, toolForKey, TOOLS };
