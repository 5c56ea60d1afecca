// "Andamento della somma": the path of the last result in a dialog of the page. The link beside
// the result opens it; the worker that calculated the result computes the exact partial sums
// when asked, and this shows the texts it sends: the summary, the plot (path_plot.js) with its
// text alternative, and the table, whose rows "Copia" copies as tab-separated lines. Escape or
// "Chiudi" closes it and gives the focus back to the link.

import { drawPlot } from "./path_plot.js";

const $ = (id) => document.getElementById(id);

export class PathView {
  // `requestPath()`: a promise of the module's view of the last result's path, or of null.
  constructor(requestPath) {
    this.requestPath = requestPath;
    this.link = $("path-link");
    this.linkRow = $("path-link-row");
    this.dialog = $("path-view");
    this.rows = [];
    // Each showing of the link; a path that comes after the link went is not shown.
    this.showing = 0;
    this.link.addEventListener("click", (event) => {
      event.preventDefault();
      this.open();
    });
    $("path-close").addEventListener("click", () => this.dialog.close());
    $("path-copy").addEventListener("click", () => this.copy());
    this.dialog.addEventListener("close", () => {
      $("path-copied").textContent = "";
      if (!this.linkRow.hidden) this.link.focus();
    });
  }

  get isOpen() {
    return this.dialog.open;
  }

  // The link is there exactly while the result field shows a result with its description.
  setAvailable(available) {
    if (available === !this.linkRow.hidden) return;
    this.showing += 1;
    this.linkRow.hidden = !available;
    this.link.removeAttribute("aria-busy");
    if (!available && this.dialog.open) this.dialog.close();
  }

  async open() {
    if (this.linkRow.hidden || this.dialog.open) return;
    const showing = this.showing;
    this.link.setAttribute("aria-busy", "true");
    const path = await this.requestPath();
    if (showing !== this.showing) return;
    this.link.removeAttribute("aria-busy");
    if (path === null) return;
    this.fill(path);
    this.dialog.showModal();
    $("path-title").focus();
    performance.mark("vadevuz-path-shown");
  }

  fill(path) {
    $("path-title").textContent = path.title;
    $("path-summary").textContent = path.summary;
    $("path-plot-text").textContent = path.plotDescription;
    drawPlot($("path-plot"), $("path-legend"), path.plot);
    const head = document.createElement("tr");
    for (const title of path.columns) {
      const cell = document.createElement("th");
      cell.scope = "col";
      cell.textContent = title;
      head.append(cell);
    }
    $("path-table-head").replaceChildren(head);
    this.rows = path.rows.map((row) => row.cells);
    $("path-table-body").replaceChildren(...path.rows.map((row) => {
      const line = document.createElement("tr");
      row.cells.forEach((text, column) => {
        const cell = document.createElement(column === 0 ? "th" : "td");
        if (column === 0) cell.scope = "row";
        cell.textContent = text;
        // The bits, for whoever needs more than 15 digits.
        const bits = column === 1 ? row.sumBits : column === 2 ? row.exactBits : "";
        if (bits !== "") {
          cell.title = bits;
          cell.dataset.bits = bits;
        }
        line.append(cell);
      });
      return line;
    }));
  }

  // The table's rows as tab-separated lines, as the window copies them.
  rowsText() {
    return this.rows.map((cells) => `${cells.join("\t")}\n`).join("");
  }

  async copy() {
    const text = this.rowsText();
    const status = $("path-copied");
    status.textContent = "";
    let copied = false;
    try {
      await navigator.clipboard.writeText(text);
      copied = true;
    } catch {
      copied = copyBySelection(this.dialog, text);
    }
    status.textContent = copied ? "Righe copiate." : "Copia non riuscita: selezionare la tabella e copiarla.";
  }
}

// Where the clipboard's interface is refused: the text selected in a field of the dialog and
// copied as the browser's own command does.
function copyBySelection(dialog, text) {
  const area = document.createElement("textarea");
  area.value = text;
  area.className = "copy-source";
  area.setAttribute("aria-hidden", "true");
  dialog.append(area);
  area.select();
  let copied = false;
  try {
    copied = document.execCommand("copy");
  } catch {
    copied = false;
  }
  area.remove();
  $("path-copy").focus();
  return copied;
}
