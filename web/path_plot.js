// The plot of the path as SVG: the two relative errors against n on logarithmic axes, the
// settled index and the loop's end as dashed lines. The module lays it out; every coordinate
// and label comes as a text, so this only builds the elements.

const kSvg = "http://www.w3.org/2000/svg";

function element(parent, name, attributes, text) {
  const node = document.createElementNS(kSvg, name);
  for (const [attribute, value] of Object.entries(attributes)) node.setAttribute(attribute, value);
  if (text !== undefined) node.textContent = text;
  parent.append(node);
  return node;
}

// Draws `plot` (the module's layout) into the empty `svg`; its legend goes into `legend`, a
// list, with the lines' and marks' names.
export function drawPlot(svg, legend, plot) {
  svg.replaceChildren();
  legend.replaceChildren();
  svg.setAttribute("viewBox", `0 0 ${plot.width} ${plot.height}`);
  svg.setAttribute("aria-label", plot.title);
  const { left, top, right, bottom } = plot;
  const grid = element(svg, "g", { class: "grid" });
  for (const tick of plot.xTicks) {
    element(grid, "line", { x1: tick.at, x2: tick.at, y1: top, y2: bottom });
    element(svg, "text", { x: tick.at, y: bottom, dy: "1.4em", class: "tick x" }, tick.label);
  }
  for (const tick of plot.yTicks) {
    element(grid, "line", { x1: left, x2: right, y1: tick.at, y2: tick.at });
    element(svg, "text", { x: left, y: tick.at, dx: "-0.3em", dy: "0.35em", class: "tick y" },
      tick.label);
  }
  element(svg, "polyline", {
    class: "frame",
    points: `${left},${top} ${right},${top} ${right},${bottom} ${left},${bottom} ${left},${top}`,
  });
  element(svg, "text", { x: plot.middleX, y: bottom, dy: "2.7em", class: "axis-title x" },
    plot.xTitle);
  element(svg, "text", {
    x: "0", y: "0", dy: "1em", class: "axis-title y",
    transform: `translate(0 ${plot.middleY}) rotate(-90)`,
  }, plot.yTitle);
  plot.lines.forEach((line, index) => {
    const kind = `series-${index === plot.lines.length - 1 ? "truncation" : "rounding"}`;
    if (line.points !== "") element(svg, "polyline", { class: `line ${kind}`, points: line.points });
    addToLegend(legend, kind, line.name);
  });
  for (const mark of plot.marks) {
    element(svg, "line", { class: "mark", x1: mark.x, x2: mark.x, y1: top, y2: bottom });
    addToLegend(legend, "mark", mark.name);
  }
}

function addToLegend(legend, kind, name) {
  const item = document.createElement("li");
  const swatch = document.createElement("span");
  swatch.className = `swatch ${kind}`;
  swatch.setAttribute("aria-hidden", "true");
  item.append(swatch, name);
  legend.append(item);
}
