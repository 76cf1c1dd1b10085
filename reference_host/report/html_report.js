// The HTML report's element table: sorting by a column (click its heading)
// and filtering by text and by status. Nothing is fetched; the page works
// offline, and without this script it still shows every table and chart.
"use strict";
(function () {
    const table = document.getElementById("element-table");
    if (table === null) {
        return;
    }
    const body = table.tBodies[0];
    const headings = Array.from(table.tHead.rows[0].cells);
    const rows = Array.from(body.rows);
    const texts = rows.map((row) => row.textContent.toLowerCase());
    const filter = document.getElementById("element-filter");
    const flaggedOnly = document.getElementById("flagged-only");
    const count = document.getElementById("shown-count");

    // A number sorts by its exact value, in data-v; a cell without one
    // sorts below every number.
    function key(row, column, numeric) {
        const cell = row.cells[column];
        if (!numeric) {
            return cell.textContent;
        }
        const value = cell.dataset.v;
        return value === undefined || value === "" ? -Infinity : Number(value);
    }

    function sortBy(column, descending) {
        const numeric = headings[column].dataset.type === "number";
        const keyed = rows.map((row, index) => [key(row, column, numeric), index, row]);
        keyed.sort((left, right) => {
            let order = numeric
                ? (left[0] < right[0] ? -1 : (left[0] > right[0] ? 1 : 0))
                : left[0].localeCompare(right[0]);
            if (descending) {
                order = -order;
            }
            return order !== 0 ? order : left[1] - right[1];
        });
        const sorted = document.createDocumentFragment();
        for (const entry of keyed) {
            sorted.appendChild(entry[2]);
        }
        body.appendChild(sorted);
        headings.forEach((heading, index) => {
            heading.setAttribute("aria-sort",
                index !== column ? "none" : (descending ? "descending" : "ascending"));
        });
    }

    headings.forEach((heading, column) => {
        heading.setAttribute("aria-sort", "none");
        heading.title = "Sort by " + heading.textContent;
        heading.addEventListener("click", () => {
            const current = heading.getAttribute("aria-sort");
            // Powers first from the highest, the rest from the lowest.
            const descending = current === "none"
                ? heading.dataset.first === "descending"
                : current === "ascending";
            sortBy(column, descending);
        });
    });

    function applyFilter() {
        const wanted = filter.value.trim().toLowerCase();
        let shown = 0;
        rows.forEach((row, index) => {
            const visible = (!flaggedOnly.checked || row.classList.contains("flagged")) &&
                (wanted === "" || texts[index].includes(wanted));
            row.hidden = !visible;
            shown += visible ? 1 : 0;
        });
        count.textContent = shown + " of " + rows.length + " rows shown";
    }

    filter.addEventListener("input", applyFilter);
    flaggedOnly.addEventListener("change", applyFilter);
    const initial = headings.findIndex((heading) => heading.dataset.initial !== undefined);
    if (initial >= 0) {
        sortBy(initial, true);
    }
    applyFilter();
}());
