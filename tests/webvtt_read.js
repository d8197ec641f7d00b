// Reads WebVTT files as a player does, with webvtt-parser (the W3C's implementation of the
// WebVTT parsing rules, found through NODE_PATH) given the full table of character references
// the rules name (its built-in short table misreads "&gt;"), and prints what it read as one JSON object
// per file and line: the parser's complaints, and each cue's times, its text as the player
// shows it (references resolved, tags left out), the tags it opened and its inline timestamps.
// Times are whole milliseconds. Exits with 1 when the parser cannot be loaded or a file read.
'use strict';
const fs = require('fs');
const { WebVTTParser } = require('webvtt-parser');
const references = require('webvtt-parser/html-entities.json');

const ms = (seconds) => Math.round(seconds * 1000);

function flatten(node, cue) {
  for (const child of node.children || []) {
    if (child.type === 'text') cue.text += child.value;
    else if (child.type === 'timestamp') cue.timestamps.push(ms(child.value));
    else {
      cue.tags.push(child.name);
      flatten(child, cue);
    }
  }
}

for (const file of process.argv.slice(2)) {
  const parsed = new WebVTTParser(references).parse(fs.readFileSync(file, 'utf8'));
  const cues = parsed.cues.map((cue) => {
    const read = { start: ms(cue.startTime), end: ms(cue.endTime), text: '', tags: [], timestamps: [] };
    flatten(cue.tree, read);
    return read;
  });
  const errors = parsed.errors.map((error) => `${error.line}:${error.col || 0} ${error.message}`);
  console.log(JSON.stringify({ file, errors, cues }));
}
