// The agent endpoint as a client configured from the settings screen sees it:
// connects with the copied bearer token, checks the server's name and
// version, counts the tools the permission tier offers and calls
// get_overview. Prints one line per check and exits 1 at the first mismatch.
//   node mcp_hub_client.mjs URL TOKEN TOOL_COUNT
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

const [url, token, toolCount] = process.argv.slice(2);
const expect = (what, actual, wanted) => {
    const a = JSON.stringify(actual);
    const w = JSON.stringify(wanted);
    if (a !== w) {
        console.log(`FAIL ${what}: ${a} (wanted ${w})`);
        process.exit(1);
    }
    console.log(`ok ${what}`);
};

const transport = new StreamableHTTPClientTransport(new URL(url), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
});
const client = new Client({ name: "zorvelmoor-hub-e2e", version: "1.0.0" });
await client.connect(transport);
expect("server", client.getServerVersion(), { name: "zorvelmoor-mcp", version: "1.2.2" });
const { tools } = await client.listTools();
expect("tools", tools.length, Number(toolCount));
const overview = await client.callTool({ name: "get_overview", arguments: {} });
expect("get_overview answered", overview.isError === true, false);
await client.close();
