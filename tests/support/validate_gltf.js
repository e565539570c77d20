// Checks glTF files with the Khronos glTF Validator, as a person would before sharing them:
//   node validate_gltf.js VALIDATOR_FOLDER FILE...
// Prints every message the validator gives (errors, warnings, infos and hints) with the
// file's name, and exits with 1 when any file has an error or a warning, 2 when a file
// cannot be read or the validator cannot be loaded.
'use strict';
const fs = require('fs');
const path = require('path');

const [folder, ...files] = process.argv.slice(2);
let validator;
try {
  // A folder named from where node runs, not from this script.
  validator = require(path.resolve(folder));
} catch (error) {
  console.log(`cannot load the glTF validator from ${folder}: ${error.message}`);
  process.exit(2);
}

const severities = ['error', 'warning', 'info', 'hint'];

async function main() {
  let failed = false;
  for (const file of files) {
    let bytes;
    try {
      bytes = new Uint8Array(fs.readFileSync(file));
    } catch (error) {
      console.log(`${file}: cannot be read: ${error.message}`);
      process.exit(2);
    }
    const report = await validator.validateBytes(bytes, {
      uri: file,
      maxIssues: 0,
      // Everything the file needs is in it: nothing outside may be asked for.
      externalResourceFunction: (uri) => Promise.reject(new Error(`not in the file: ${uri}`)),
    });
    const issues = report.issues;
    for (const message of issues.messages) {
      console.log(`${file}: ${severities[message.severity]} ${message.code} ` +
                  `${message.pointer || ''}: ${message.message}`);
    }
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                `${issues.numInfos} infos, ${issues.numHints} hints`);
    if (issues.numErrors > 0 || issues.numWarnings > 0) failed = true;
  }
  process.exit(failed ? 1 : 0);
}

main();
